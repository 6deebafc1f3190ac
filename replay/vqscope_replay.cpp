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

// Opens the trace at @p path in @p reader, or says why not.
bool open_trace(vqtrace::TraceReader &reader, const char *path) {
    std::string error;
    if (reader.open(path, error)) return true;
    std::fprintf(stderr, "vqscope-replay: %s\n", error.c_str());
    return false;
}

// Reads the whole trace at @p path once, keeping nothing but the number of its calls, so that
// a broken trace is refused before anything is printed or run.
bool check_trace(const char *path, std::size_t &calls) {
    vqtrace::TraceReader reader;
    if (!open_trace(reader, path)) return false;
    std::string error;
    Call call;
    int got = 0;
    calls = 0;
    while ((got = reader.next(call, error)) > 0) ++calls;
    if (got == 0) return true;
    std::fprintf(stderr, "vqscope-replay: %s\n", error.c_str());
    return false;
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

// The replay library's last summary line in the report at @p path, read a line at a time;
// each line is copied to standard error as well when @p echo.
Summary summary_of(const std::string &path, bool echo) {
    Summary s;
    std::ifstream lines(path);
    std::string line;
    while (std::getline(lines, line)) {
        if (echo) std::fprintf(stderr, "%s\n", line.c_str());
        unsigned long long made = 0, refused = 0;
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
    for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--lenient") == 0) {
            strict = false;
        } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
            report_file = argv[++i];
        } else {
            return usage();
        }
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) return usage();
    const char *trace_path = argv[i];
    char **program = argv + i + 2;
    // A broken trace stops here, before the program runs; nothing of it is kept meanwhile (the
    // replay library reads it again in the program).
    std::size_t recorded_calls = 0;
    if (!check_trace(trace_path, recorded_calls)) return kUsage;

    bool temporary = false;
    if (report_file.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqscope-replay.XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::fprintf(stderr, "vqscope-replay: cannot make a report file: %s\n", std::strerror(errno));
            return kUsage;
        }
        close(fd);
        report_file = pattern;
        temporary = true;
    } else if (FILE *f = std::fopen(report_file.c_str(), "w")) {
        std::fclose(f);  // this run's report only
    }

    std::string path = library_dir();
    if (const char *old = std::getenv("LD_LIBRARY_PATH"); old && *old) path += std::string(":") + old;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    setenv("VQLINK_REPLAY_FILE", absolute(trace_path).c_str(), 1);
    setenv("VQLINK_REPLAY_MODE", strict ? "strict" : "lenient", 1);
    setenv("VQLINK_REPLAY_REPORT", report_file.c_str(), 1);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "vqscope-replay: cannot start %s: %s\n", program[0], std::strerror(errno));
        return kUsage;
    }
    if (child == 0) {
        execvp(program[0], program);
        std::fprintf(stderr, "vqscope-replay: cannot run %s: %s\n", program[0], std::strerror(errno));
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    const Summary s = summary_of(report_file, temporary);
    if (temporary) unlink(report_file.c_str());
    if (WIFSIGNALED(wait_status)) {
        std::fprintf(stderr, "vqscope-replay: %s was killed by signal %d\n", program[0], WTERMSIG(wait_status));
        return 128 + WTERMSIG(wait_status);
    }
    const int code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1;
    if (!s.found && recorded_calls != 0) {
        std::fprintf(stderr, "vqscope-replay: %s replayed nothing (it never loaded the I/O library, or ended "
                             "without exiting)\n", program[0]);
        return code != 0 ? code : 1;
    }
    if (code != 0) return code;
    if (s.mismatched != 0 || (strict && s.unused != 0)) {
        std::fprintf(stderr, "vqscope-replay: replay failed: %llu mismatched, %llu recorded calls unused\n",
                     s.mismatched, s.unused);
        return 1;
    }
    return 0;
}

// One line per call as it is read: a count first, so a second pass prints.
int show(const char *path) {
    std::size_t calls = 0;
    if (!check_trace(path, calls)) return kUsage;
    vqtrace::TraceReader reader;
    if (!open_trace(reader, path)) return kUsage;
    const Trace &trace = reader.trace();
    std::printf("trace version %d, id %s, recorded %s, %zu calls\n", trace.version, trace.id.c_str(),
                trace.created.c_str(), calls);
    std::string error;
    Call c;
    int got = 0;
    while ((got = reader.next(c, error)) > 0) {
        std::string extra;
        if (vqtrace::carries_block(c.op) && c.block.present)
            extra = c.block.file >= 0 ? "  [bytes in " + trace.block_files[static_cast<std::size_t>(c.block.file)].name +
                                            " at " + std::to_string(c.block.offset) + "]"
                                      : "  [bytes inline]";
        std::printf("%6zu  %s%s\n", c.line, vqtrace::describe(c).c_str(), extra.c_str());
    }
    if (got < 0) {  // the trace changed since it was checked
        std::fprintf(stderr, "vqscope-replay: %s\n", error.c_str());
        return kUsage;
    }
    return 0;
}

// One trace read call by call, with its handles numbered in the order it opened them, so that
// two recordings compare whatever numbers the I/O library gave out.
class Side {
public:
    explicit Side(const char *path) : path_(path) {}
    bool open() { return open_trace(reader_, path_); }
    // 1 with the next call, 0 at the end, -1 when it no longer reads (reported).
    int next() {
        std::string error;
        const int got = reader_.next(call_, error);
        if (got < 0) std::fprintf(stderr, "vqscope-replay: %s\n", error.c_str());
        if (got <= 0) return got;
        if (call_.op == Op::add && call_.status == 0) order_[call_.h] = ++opened_;
        const auto it = order_.find(call_.h);
        handle_ = vqtrace::is_global(call_.op) && call_.op != Op::add ? 0
                  : it == order_.end()                                ? -call_.h - 1
                                                                      : it->second;
        return 1;
    }
    const char *path() const { return path_; }
    const Call &call() const { return call_; }
    int64_t handle() const { return handle_; }
    const Trace &trace() const { return reader_.trace(); }

private:
    const char *path_;
    vqtrace::TraceReader reader_;
    Call call_;
    std::map<int64_t, int64_t> order_;
    int64_t opened_ = 0;
    int64_t handle_ = 0;
};

std::string first_byte_difference(const Side &a, const Side &b) {
    const Call &x = a.call(), &y = b.call();
    if (x.block.present != y.block.present) return x.block.present ? "only the first recorded bytes" : "only the second recorded bytes";
    if (!x.block.present) return {};
    const auto at = vqtrace::first_difference(a.trace(), x, b.trace(), y);
    if (!at) return "recorded bytes cannot be read";
    return *at < x.count ? "bytes differ from offset " + std::to_string(*at) : std::string();
}

// Both traces are checked whole first (a broken one exits 2 whatever comes before its fault),
// then read side by side: what is held is a line of each and a chunk of each block.
int diff(const char *path_a, const char *path_b) {
    std::size_t calls_a = 0, calls_b = 0;
    const bool readable_a = check_trace(path_a, calls_a);
    if (!check_trace(path_b, calls_b) || !readable_a) return kUsage;
    Side a(path_a), b(path_b);
    if (!a.open() || !b.open()) return kUsage;
    std::size_t k = 0;
    for (;; ++k) {
        const int got_a = a.next();
        const int got_b = b.next();
        if (got_a < 0 || got_b < 0) return kUsage;
        if (got_a == 0 || got_b == 0) {
            if (got_a == got_b) break;
            const Side &longer = got_a ? a : b;
            std::printf("first difference at call %zu: only %s goes on\n  %s line %zu: %s\n", k + 1, longer.path(),
                        longer.path(), longer.call().line, vqtrace::describe(longer.call()).c_str());
            return 1;
        }
        const Call &x = a.call();
        const Call &y = b.call();
        std::string what;
        if (a.handle() != b.handle()) what = "another handle";
        else if (x.op != y.op || vqtrace::describe_arguments(x) != vqtrace::describe_arguments(y)) what = "another call";
        else if (x.status != y.status) what = "another status";
        else if (x.text != y.text) what = "another reply";
        else if (x.number != y.number || x.revision != y.revision || x.type != y.type) what = "another result";
        else if (vqtrace::carries_block(x.op)) what = first_byte_difference(a, b);
        if (what.empty()) continue;
        std::printf("first difference at call %zu: %s\n  %s line %zu: %s\n  %s line %zu: %s\n", k + 1, what.c_str(),
                    path_a, x.line, vqtrace::describe(x).c_str(), path_b, y.line, vqtrace::describe(y).c_str());
        return 1;
    }
    std::printf("the traces agree: %zu calls\n", k);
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
