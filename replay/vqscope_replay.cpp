// vqscope_replay.cpp - runs a program against a recorded trace, shows a trace, compares two.
//
//   vqscope-replay run [--lenient] [--report FILE] TRACE -- PROGRAM [ARGS...]
//   vqscope-replay show TRACE
//   vqscope-replay diff TRACE_A TRACE_B
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "trace_format.hpp"

namespace {

using vqtrace::Call;
using vqtrace::Op;
using vqtrace::Trace;

// Exit status for a wrong command line, and also for an unreadable trace or a run that could not
// be started. It is distinct from 1, which means that a replay failed or two traces differ.
constexpr int kUsage = 2;

int usage() {
    std::fputs("usage: vqscope-replay run [--lenient] [--report FILE] TRACE -- PROGRAM [ARGS...]\n"
               "       vqscope-replay show TRACE\n"
               "       vqscope-replay diff TRACE_A TRACE_B\n",
               stderr);
    return kUsage;
}

std::optional<Trace> open_trace(const char *path) {
    std::string error;
    auto trace = vqtrace::read_trace(path, error);
    if (!trace) std::fprintf(stderr, "vqscope-replay: %s\n", error.c_str());
    return trace;
}

bool is_dir_with_library(const std::string &dir) {
    struct stat st {};
    return stat((dir + "/libvqlink.so").c_str(), &st) == 0;
}

// The directory holding the replay library under the name libvqlink.so: VQSCOPE_REPLAY_LIBDIR,
// else the installed one beside this program, else the build tree's.
std::string library_dir() {
    // The environment variable is used as given, without checking that the library is there.
    if (const char *dir = std::getenv("VQSCOPE_REPLAY_LIBDIR"); dir && *dir) return dir;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        // readlink does not terminate its result, which is why it was given one byte less than the
        // buffer holds.
        self[n] = '\0';
        std::string bin(self);
        bin = bin.substr(0, bin.rfind('/'));
        const std::string installed = bin + "/../" VQ_REPLAY_RELATIVE_LIBDIR "/vqlink-replay";
        // The installed path is used only if the library exists there, so a program run from the
        // build tree falls through to the build directory.
        if (is_dir_with_library(installed)) return installed;
    }
    return VQ_REPLAY_BUILD_DIR;
}

// The library opens the trace at the program's first I/O call, and by then the program may have
// changed its working directory. If the current directory cannot be read, the path is passed on
// unchanged.
std::string absolute(const char *path) {
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

struct Summary {
    bool found = false;
    unsigned long long mismatched = 0, unused = 0;
};

// The replay library's last summary line in @p report.
Summary summary_of(const std::string &report) {
    Summary s;
    std::istringstream lines(report);
    std::string line;
    // A report can hold several summaries, since the library appends one for each trace it
    // finishes. Each match overwrites the numbers before it.
    while (std::getline(lines, line)) {
        unsigned long long made = 0, refused = 0;
        // The text must match the summary line that Player::finish writes, word for word. All four
        // numbers have to be read for the line to count.
        if (std::sscanf(line.c_str(),
                        "vqlink-replay: summary: %llu calls made, %llu mismatched, %llu refused after a mismatch, "
                        "%llu recorded unused",
                        &made, &s.mismatched, &refused, &s.unused) == 4)
            s.found = true;
    }
    return s;
}

int run(int argc, char **argv) {
    bool strict = true;
    std::string report_file;
    int i = 0;
    // Options end at the first argument without a leading dash, or at a bare double dash. A
    // --report with nothing after it falls through to the usage message.
    for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--lenient") == 0) {
            strict = false;
        } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
            report_file = argv[++i];
        } else {
            return usage();
        }
    }
    // Needs a trace, the double dash and a program. For the arguments --lenient t -- prog x, i is
    // 1 and argc is 5, so the dash is checked at index 2 and the program starts at index 3. Its
    // argument list ends with the null pointer that closes argv, as execvp requires.
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) return usage();
    const char *trace_path = argv[i];
    char **program = argv + i + 2;
    const auto trace = open_trace(trace_path);  // a broken trace stops here, before the program runs
    if (!trace) return kUsage;

    bool temporary = false;
    if (report_file.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqscope-replay.XXXXXX";
        // mkstemp replaces the X characters in the string itself, so pattern holds the real file
        // name afterwards. The descriptor is not needed, because the library opens the file by
        // name.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::fprintf(stderr, "vqscope-replay: cannot make a report file: %s\n", std::strerror(errno));
            return kUsage;
        }
        close(fd);
        report_file = pattern;
        temporary = true;
    } else if (FILE *f = std::fopen(report_file.c_str(), "w")) {
        // The library appends to its report, so without emptying the file a summary from an
        // earlier run could be taken for this one's.
        std::fclose(f);  // this run's report only
    }

    std::string path = library_dir();
    // The replay directory comes first, so the loader finds its libvqlink.so before one in the
    // directories already listed. An empty old value is skipped, because an empty entry would mean
    // the current directory.
    if (const char *old = std::getenv("LD_LIBRARY_PATH"); old && *old) path += std::string(":") + old;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    setenv("VQLINK_REPLAY_FILE", absolute(trace_path).c_str(), 1);
    setenv("VQLINK_REPLAY_MODE", strict ? "strict" : "lenient", 1);
    setenv("VQLINK_REPLAY_REPORT", report_file.c_str(), 1);
    // Sends out buffered output before the fork, so that it appears ahead of whatever the program
    // prints.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "vqscope-replay: cannot start %s: %s\n", program[0], std::strerror(errno));
        return kUsage;
    }
    if (child == 0) {
        execvp(program[0], program);
        std::fprintf(stderr, "vqscope-replay: cannot run %s: %s\n", program[0], std::strerror(errno));
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and 127 is the shell's status for a command that cannot be run.
        _exit(127);
    }
    int wait_status = 0;
    // A signal can interrupt the wait while the child is still running, so only that error is
    // retried.
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // Read only after the child has ended, because a summary may be written as late as its exit.
    std::ifstream in(report_file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    if (temporary) {
        // With no report file named by the user, the diagnostics would be lost with the temporary
        // file, so they are shown here first.
        std::fputs(report.c_str(), stderr);
        unlink(report_file.c_str());
    }
    if (WIFSIGNALED(wait_status)) {
        std::fprintf(stderr, "vqscope-replay: %s was killed by signal %d\n", program[0], WTERMSIG(wait_status));
        // Follows the shell's convention: a program killed by signal 11 gives 139.
        return 128 + WTERMSIG(wait_status);
    }
    const int code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1;
    const Summary s = summary_of(report);
    // A missing summary means that the replay library did not finish a trace in the program, so a
    // clean exit proves nothing and is turned into 1. An empty trace is let through, since there
    // was nothing to replay.
    if (!s.found && !trace->calls.empty()) {
        std::fprintf(stderr, "vqscope-replay: %s replayed nothing (it never loaded the I/O library, or ended "
                             "without exiting)\n", program[0]);
        return code != 0 ? code : 1;
    }
    // The program's own failure takes precedence, so callers see its exit status and not the
    // generic 1 for a failed replay.
    if (code != 0) return code;
    // Unused calls fail the run in strict mode only, the same rule that Player::finish applies to
    // its return value.
    if (s.mismatched != 0 || (strict && s.unused != 0)) {
        std::fprintf(stderr, "vqscope-replay: replay failed: %llu mismatched, %llu recorded calls unused\n",
                     s.mismatched, s.unused);
        return 1;
    }
    return 0;
}

int show(const char *path) {
    const auto trace = open_trace(path);
    if (!trace) return kUsage;
    std::printf("trace version %d, id %s, recorded %s, %zu calls\n", trace->version, trace->id.c_str(),
                trace->created.c_str(), trace->calls.size());
    for (const Call &c : trace->calls) {
        std::string extra;
        // The file number is an index into the trace's list of block files; a negative one marks
        // bytes stored in the trace itself.
        if (vqtrace::carries_block(c.op) && c.block.present)
            extra = c.block.file >= 0 ? "  [bytes in " + trace->block_files[static_cast<std::size_t>(c.block.file)].name +
                                            " at " + std::to_string(c.block.offset) + "]"
                                      : "  [bytes inline]";
        std::printf("%6zu  %s%s\n", c.line, vqtrace::describe(c).c_str(), extra.c_str());
    }
    return 0;
}

// Handles as the order in which each trace opened them, so that two recordings compare
// whatever numbers the I/O library gave out.
std::map<int64_t, int64_t> open_order(const Trace &t, std::vector<int64_t> &by_call) {
    std::map<int64_t, int64_t> order;
    int64_t opened = 0;
    by_call.clear();
    for (const Call &c : t.calls) {
        // Each successful add takes the next number, even when a handle is reused. If one trace
        // opens handles 7 and 4 and another opens 3 and 9, both are numbered 1 and 2, so their
        // calls compare equal.
        if (c.op == Op::add && c.status == 0) order[c.h] = ++opened;
        auto it = order.find(c.h);
        // Global calls other than add get 0. A handle that was not opened before gets a negative
        // number made from its own value, so handle 0 gives -1 and handle 3 gives -4, which cannot
        // collide with 0 or with the opening order.
        by_call.push_back(vqtrace::is_global(c.op) && c.op != Op::add ? 0
                          : it == order.end()                         ? -c.h - 1
                                                                      : it->second);
    }
    return order;
}

// Returns an empty string when the bytes agree or when neither trace recorded them. Bytes present
// in just one trace count as a difference.
std::string first_byte_difference(const Trace &ta, const Call &a, const Trace &tb, const Call &b) {
    if (a.block.present != b.block.present) return a.block.present ? "only the first recorded bytes" : "only the second recorded bytes";
    if (!a.block.present) return {};
    std::vector<unsigned char> x(a.count), y(b.count);
    if (!ta.read_block(a, x.data()) || !tb.read_block(b, y.data())) return "recorded bytes cannot be read";
    for (std::size_t k = 0; k < x.size(); ++k)
        if (x[k] != y[k]) return "bytes differ from offset " + std::to_string(k);
    return {};
}

int diff(const char *path_a, const char *path_b) {
    const auto a = open_trace(path_a);
    const auto b = open_trace(path_b);
    // Checked after both traces were opened, so that if both are broken, both errors are shown.
    if (!a || !b) return kUsage;
    std::vector<int64_t> ha, hb;
    open_order(*a, ha);
    open_order(*b, hb);
    const std::size_t n = std::min(a->calls.size(), b->calls.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Call &x = a->calls[k];
        const Call &y = b->calls[k];
        std::string what;
        // The tests run from the call itself to its results, and the first that differs names the
        // difference. Bytes come last, so block files are read only when everything before them
        // agrees.
        if (ha[k] != hb[k]) what = "another handle";
        else if (x.op != y.op || vqtrace::describe_arguments(x) != vqtrace::describe_arguments(y)) what = "another call";
        else if (x.status != y.status) what = "another status";
        else if (x.text != y.text) what = "another reply";
        else if (x.number != y.number || x.revision != y.revision || x.type != y.type) what = "another result";
        else if (vqtrace::carries_block(x.op)) what = first_byte_difference(*a, x, *b, y);
        if (what.empty()) continue;
        // Only the first difference is printed, as what follows it may no longer line up. Calls
        // are numbered from 1 here, while the line numbers are those of each trace.
        std::printf("first difference at call %zu: %s\n  %s line %zu: %s\n  %s line %zu: %s\n", k + 1, what.c_str(),
                    path_a, x.line, vqtrace::describe(x).c_str(), path_b, y.line, vqtrace::describe(y).c_str());
        return 1;
    }
    // All shared calls agree at this point, so a longer trace differs only by its extra calls.
    // Index n is the first of them and exists in the longer trace.
    if (a->calls.size() != b->calls.size()) {
        const bool a_longer = a->calls.size() > b->calls.size();
        const Call &extra = (a_longer ? a : b)->calls[n];
        std::printf("first difference at call %zu: only %s goes on\n  %s line %zu: %s\n", n + 1,
                    a_longer ? path_a : path_b, a_longer ? path_a : path_b, extra.line, vqtrace::describe(extra).c_str());
        return 1;
    }
    std::printf("the traces agree: %zu calls\n", n);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "run") return run(argc - 2, argv + 2);
    // The argument count must be exact, so a missing or extra path leads to the usage message. The
    // run command checks its own arguments, because those of the program may be of any number.
    if (command == "show" && argc == 3) return show(argv[2]);
    if (command == "diff" && argc == 4) return diff(argv[2], argv[3]);
    return usage();
}
