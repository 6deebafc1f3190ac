// The library exports exactly its interface: every documented function and data object, each
// declared in a public header, and nothing else.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// The names the package's symbols file lists (" name@Base version" lines): the one list of the
// library's exports, which the package build also checks against the built library.
std::set<std::string> documented_names() {
    std::set<std::string> names;
    std::ifstream in(VQ_SOURCE_DIR "/packaging/libvqscope3/symbols");
    // Only lines starting with a space name a symbol; the library's header line does not. For "
    // abc@Base 1" the '@' is at index 4, so three characters from index 1 are taken: "abc".
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == ' ') names.insert(line.substr(1, line.find('@') - 1));
    return names;
}

std::set<std::string> exported_symbols() {
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only ") + VQ_LIBRARY_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    // An empty set stands for a failed start of the tool; the first test asserts that the set is
    // not empty.
    if (!pipe) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[900];
        // Each width is one less than its buffer, leaving room for the terminating null. A line
        // without all three fields is skipped.
        if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) names.insert(name);
    }
    pclose(pipe);
    return names;
}

// Names declared with VQSCOPE_API in the installed headers.
std::set<std::string> declared_names() {
    std::set<std::string> names;
    // Matches a one-word return type with optional extern, const and stars, then captures the name
    // before "(", "[" or ";".
    const std::regex declaration(R"(VQSCOPE_API\s+(?:extern\s+)?(?:const\s+)?[A-Za-z_][A-Za-z0-9_]*\s*\**\s*([A-Za-z_][A-Za-z0-9_]*)\s*[\(\[;])");
    FILE *pipe = popen("ls " VQ_SOURCE_DIR "/include/*.h " VQ_SOURCE_DIR "/src/sim/vqscopesim*.h", "r");
    char path[1024];
    while (pipe && std::fgets(path, sizeof path, pipe)) {
        std::string p(path);
        // fgets keeps the newline, and a path ending in one would not open.
        p.erase(p.find_last_not_of("\n") + 1);
        std::ifstream in(p);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
            std::string name = (*it)[1];
            // rfind with position 0 tests for a prefix.
            if (name.rfind("vq", 0) == 0 || name.rfind("rosc", 0) == 0) names.insert(name);
        }
    }
    if (pipe) pclose(pipe);
    return names;
}

TEST(Exports, EveryDocumentedNameIsExportedAndDeclared) {
    auto documented = documented_names();
    auto exported = exported_symbols();
    auto declared = declared_names();
    // The floor keeps a missing or misread symbols file from passing as an empty loop.
    ASSERT_GT(documented.size(), 700u);
    ASSERT_FALSE(exported.empty());
    for (const auto &name : documented) {
        EXPECT_TRUE(exported.count(name)) << name << " is not exported";
        EXPECT_TRUE(declared.count(name)) << name << " is not declared in a public header";
    }
}

TEST(Exports, NothingElseIsExported) {
    auto documented = documented_names();
    for (const auto &name : exported_symbols()) {
        if (name.rfind("__odr_asan", 0) == 0) continue;  // AddressSanitizer's own indicators
        bool ours = name.rfind("vqscopeM_", 0) == 0 || name.rfind("vqscopesim_", 0) == 0 ||
                    documented.count(name);
        EXPECT_TRUE(ours) << name << " leaks from the library";
    }
}

TEST(Exports, DeclaredFunctionsResolve) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process; otherwise the
    // next line loads it. RTLD_NOW makes unresolved functions fail the load itself.
    void *library = dlopen(VQ_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!library) library = dlopen(VQ_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const auto &name : declared_names()) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
}

}  // namespace
