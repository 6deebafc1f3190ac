// replay_bench.cpp - what replaying a recorded 8M-point waveform read costs against the same
// read from the stand-in I/O library, interleaved in one process (median of the rounds).
//
// The driver loads its I/O library once per process, so it cannot read from the stand-in and
// from the replay library in turn. Instead this program records the driver's read once (a child
// process of itself, run through the trace library in front of the stand-in), then makes the
// recorded calls itself, round after round, once on the stand-in and once on the replay library,
// both loaded side by side by path. A replay round includes loading the trace and the closing
// account of unused calls; a stand-in round makes the same calls on a registered instrument whose
// memory holds the record. The driver's own work (the code-to-volt conversion) would add the
// same time to both sides, so the figure printed is an upper bound of the ratio of whole reads.
//
// Every round checks that both sides returned the recorded statuses and the same block bytes,
// and that the replay found no mismatch and no unused call; a round that does not is an error.
//
// Then the memory figures: a trace of about 1 GB (a long session of queries and settings with
// blocks inline and in its block file) is written, and the peak resident memory of
// vqscope-replay show, diff (the trace with itself) and run (this program making every
// recorded call through the replay library) is printed beside the trace's size on disk.
//
//   vqscope-bench-replay [--speed | --memory]     (both by default)
//   VQSCOPE_BENCH_TRACE_MB=N   the memory trace's size (default 1000)
//   VQSCOPE_REPLAY_TOOL=PATH   another vqscope-replay (default: the build tree's), and
//   VQSCOPE_REPLAY_LIBDIR=DIR  the directory of another replay library, to compare
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "trace_format.hpp"
#include "vqlink_control.h"
#include "vqlink_operations.hpp"
#include "vqscope.h"

extern char **environ;

namespace {

constexpr std::size_t kPoints = std::size_t{8} << 20;
constexpr uint32_t kRecordAddress = 4u << 20;
constexpr int kRounds = 15;
constexpr double kGoal = 1.5;
constexpr const char *kResource = "PXI9::9::INSTR";

// ---- the stand-in instrument: as the waveform benchmark's, a 16-bit record of 8M points ----

struct Responder {
    uint32_t next_address = kRecordAddress;
};

// Answers the preamble query and gives each chunk of a download the address of its points.
int respond(void *context, int, const char *query, char *reply, size_t size) {
    auto *r = static_cast<Responder *>(context);
    if (std::strncmp(query, "TRAC:PRE?", 9) == 0) {
        r->next_address = kRecordAddress;
        std::snprintf(reply, size, "1,%zu,1,1e-09,0,0.0001,0", kPoints);
        return 0;
    }
    if (std::strncmp(query, "TRAC:LOAD:", 10) == 0) {
        const unsigned long chunk = std::strtoul(std::strrchr(query, ',') + 1, nullptr, 10);
        std::snprintf(reply, size, "%u", r->next_address);
        r->next_address += static_cast<uint32_t>(chunk * 2);
        return 0;
    }
    return 1;
}

std::vector<int16_t> record_codes() {
    std::vector<int16_t> codes(kPoints);
    uint32_t x = 12345;
    for (auto &c : codes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<int16_t>(x >> 16);
    }
    return codes;
}

// The stand-in's control functions, from the copy loaded at @p library.
struct Control {
    decltype(&::vqlinkctl_default_config) default_config = nullptr;
    decltype(&::vqlinkctl_register) register_instrument = nullptr;
    decltype(&::vqlinkctl_set_responder) set_responder = nullptr;
    decltype(&::vqlinkctl_memory_write) memory_write = nullptr;

    bool resolve(void *library) {
        default_config = reinterpret_cast<decltype(default_config)>(dlsym(library, "vqlinkctl_default_config"));
        register_instrument = reinterpret_cast<decltype(register_instrument)>(dlsym(library, "vqlinkctl_register"));
        set_responder = reinterpret_cast<decltype(set_responder)>(dlsym(library, "vqlinkctl_set_responder"));
        memory_write = reinterpret_cast<decltype(memory_write)>(dlsym(library, "vqlinkctl_memory_write"));
        return default_config && register_instrument && set_responder && memory_write;
    }
    int register_record_instrument() const {
        vqlinkctl_config c = default_config(0x12000101);
        c.memory_size = kRecordAddress + static_cast<uint32_t>(kPoints * 2);
        return register_instrument(kResource, &c);
    }
};

// ---- recording: the driver's read, through the trace library (in a child process) ----

int record(const char *standin_path) {
    // The driver loads its I/O library (the trace library, first on the library path) before
    // the stand-in is opened here by path: both are named libvqlink.so, and the first one wins.
    uint32_t none = 0;
    vqscopeM_model(1000, &none);
    void *standin = dlopen(standin_path, RTLD_NOW | RTLD_LOCAL);
    Control control;
    if (!standin || !control.resolve(standin) || control.register_record_instrument() != 0) {
        std::fprintf(stderr, "replay_bench: the stand-in at %s cannot be set up\n", standin_path);
        return 2;
    }
    uint32_t model = 0;
    int handle = 0;
    if (vqscopeM_init(kResource, 0, 0, 2, &model, &handle) != 0) return 3;
    static Responder responder;
    const std::vector<int16_t> codes = record_codes();
    control.set_responder(handle, respond, &responder);
    control.memory_write(handle, kRecordAddress, codes.data(), static_cast<uint32_t>(kPoints * 2));
    std::vector<double> volts(kPoints), times(kPoints);
    const int read = vqscopeM_read_waveform(handle, 0, volts.data(), times.data(), 1);
    vqscopeM_close(handle);
    if (read < 0) {
        std::fprintf(stderr, "replay_bench: the recorded read failed with %d\n", read);
        return 4;
    }
    return 0;
}

// ---- playing the recorded calls on one I/O library ----

// Scratch outputs for a receive: its template decides which are written (up to 16 fields,
// texts bounded by the driver's templates).
struct Scratch {
    alignas(8) char field[16][4096];
};

struct Side {
    const char *name;
    vqlink::Operations io{};
    // Called after each add that opened a handle (the stand-in scripts its new session there).
    void (*opened)(int handle) = nullptr;
};

// Makes the recorded call @p c on @p io, on the library's handle @p h; an add that opens one
// writes it to @p opened. A block read lands in @p in, a block write takes @p out. Returns what
// the library returned, as the trace records it.
int64_t make_call(const vqlink::Operations &io, const vqtrace::Call &c, int h, int &opened, unsigned char *in,
                  const unsigned char *out) {
    using vqtrace::Op;
    static Scratch s;
    int64_t status = 0;
    switch (c.op) {
    case Op::add: status = io.add(c.text.c_str(), static_cast<uint16_t>(c.type), &opened); break;
    case Op::remove: {
        int handle = h;
        status = io.remove(&handle);
        break;
    }
    case Op::model: status = io.model(h); break;
    case Op::card: {
        uint16_t type = 0;
        status = io.card(s.field[0], &type, static_cast<int>(c.index));
        break;
    }
    case Op::send: status = io.send(h, static_cast<int>(c.flag), "%s", c.text.c_str()); break;
    case Op::receive:
        status = io.receive(h, static_cast<int>(c.flag), c.format.c_str(), s.field[0], s.field[1], s.field[2],
                            s.field[3], s.field[4], s.field[5], s.field[6], s.field[7], s.field[8], s.field[9],
                            s.field[10], s.field[11], s.field[12], s.field[13], s.field[14], s.field[15]);
        break;
    case Op::strout: status = io.strout(h, c.text.data(), static_cast<uint32_t>(c.text.size())); break;
    case Op::blkin: status = io.blkin(h, c.address, c.count, in); break;
    case Op::blkout: status = io.blkout(h, c.address, c.count, out); break;
    case Op::block_buffer_addr: status = io.block_buffer_addr(h); break;
    case Op::maximum_transfer_size: status = io.maximum_transfer_size(h); break;
    case Op::upload_buffer_size: status = io.upload_buffer_size(h); break;
    case Op::download_buffer_size: status = io.download_buffer_size(h); break;
    case Op::tmo_disable: {
        int32_t saved = 0;
        status = io.tmo_disable(h, &saved);
        break;
    }
    case Op::tmo_enable: status = io.tmo_enable(h, static_cast<int32_t>(c.number)); break;
    case Op::clear: status = io.clear(h); break;
    case Op::abort: status = io.abort(h, c.text.c_str()); break;
    case Op::error_description:
        status = io.error_description(static_cast<int32_t>(c.number), static_cast<int32_t>(c.second));
        break;
    case Op::instr_revision_query: {
        float revision = 0;
        status = io.instr_revision_query(h, &revision);
        break;
    }
    }
    return vqtrace::returns_value(c.op) ? static_cast<uint32_t>(status) : status;
}

// Makes every call of @p trace on @p side, in order. Block reads land one after another in
// @p blocks. False with @p error set when a status differs from the recorded one.
bool play(const Side &side, const vqtrace::Trace &trace, const std::vector<std::vector<unsigned char>> &written,
          std::vector<unsigned char> &blocks, std::string &error) {
    std::map<int64_t, int> handles;  // recorded handle -> this library's
    std::size_t filled = 0;
    for (std::size_t i = 0; i < trace.calls.size(); ++i) {
        const vqtrace::Call &c = trace.calls[i];
        const int h = handles.count(c.h) ? handles[c.h] : static_cast<int>(c.h);
        if (c.op == vqtrace::Op::blkin && blocks.size() - filled < c.count) {
            error = "more block bytes than the buffer holds";
            return false;
        }
        int opened = 0;
        const int64_t status = make_call(side.io, c, h, opened, blocks.data() + filled, written[i].data());
        if (c.op == vqtrace::Op::blkin) filled += c.count;
        if (c.op == vqtrace::Op::add && status == 0) {
            handles[c.h] = opened;
            if (side.opened) side.opened(opened);
        }
        if (status != c.status) {
            error = std::string(side.name) + ": trace line " + std::to_string(c.line) + " (" +
                    vqtrace::describe_arguments(c) + ") returned " + std::to_string(status) + ", recorded " +
                    std::to_string(c.status);
            return false;
        }
    }
    if (filled != blocks.size()) {
        error = std::string(side.name) + ": fewer block bytes read than recorded";
        return false;
    }
    return true;
}

void *open_library(const char *path, vqlink::Operations &io) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "replay_bench: %s\n", dlerror());
        return nullptr;
    }
    if (!vqlink::resolve(library, io)) {
        std::fprintf(stderr, "replay_bench: %s lacks an I/O operation\n", path);
        return nullptr;
    }
    return library;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Control standin_control;
Responder standin_responder;

// The responder is a session's; the memory, written once before timing, the instrument's.
void script_standin_session(int handle) { standin_control.set_responder(handle, respond, &standin_responder); }

bool fill_standin_memory(const vqlink::Operations &io) {
    const std::vector<int16_t> codes = record_codes();
    int handle = 0;
    if (io.add(kResource, 2, &handle) != 0) return false;
    const int written = standin_control.memory_write(handle, kRecordAddress, codes.data(),
                                                     static_cast<uint32_t>(kPoints * 2));
    io.remove(&handle);
    return written == 0;
}

int run_child(const std::string &trace_path) {
    std::vector<std::string> settings = {"LD_LIBRARY_PATH=" VQ_BENCH_TRACE_DIR,
                                         "VQLINK_TRACE_LIBRARY=" VQ_BENCH_STANDIN,
                                         "VQLINK_TRACE_FILE=" + trace_path};
    std::vector<char *> env;
    for (auto &s : settings) env.push_back(s.data());
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0 && std::strncmp(*e, "VQLINK_", 7) != 0) env.push_back(*e);
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char mode[] = "--record";
    char standin[] = VQ_BENCH_STANDIN;
    char *argv[] = {self, mode, standin, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// ---- memory: vqscope-replay show, diff and run on a trace of about 1 GB ----

constexpr double kToolGoalMiB = 32;         // show, diff and run's own check, whatever the trace's size
constexpr double kLibraryBytesPerCall = 32;  // the replay library in the program, per recorded call ...
constexpr double kLibraryFixedMiB = 64;      // ... above this

double mib(double kib) { return kib / 1024.0; }

// Writes a recording of about @p bytes at @p path and its block file: queries with their replies
// and settings, a 40 000-byte block inline every 4096 queries and a 1 MiB block in the block file
// every 65 536. Counts the calls and the bytes in the block file.
bool write_memory_trace(const std::string &path, uint64_t bytes, std::size_t &calls, uint64_t &block_bytes) {
    using vqtrace::Call;
    using vqtrace::Op;
    FILE *trace = std::fopen(path.c_str(), "w");
    FILE *blocks = std::fopen((path + ".blocks").c_str(), "w");
    if (!trace || !blocks) {
        if (trace) std::fclose(trace);
        if (blocks) std::fclose(blocks);
        return false;
    }
    const std::string id = "00c0ffee";
    const std::string blocks_name = path.substr(path.rfind('/') + 1) + ".blocks";
    const std::string time = "2027-01-05T05:00:00.000000Z";
    std::string line = "{\"vqlink_trace\":1,\"id\":\"" + id + "\",\"created\":\"" + time + "\",\"library\":\"\"}\n";
    const std::string block_header = vqtrace::block_file_header(id);
    std::fwrite(block_header.data(), 1, block_header.size(), blocks);
    uint64_t written = line.size();
    std::fwrite(line.data(), 1, line.size(), trace);
    calls = 0;
    block_bytes = 0;
    auto put = [&](Call &c) {
        c.n = ++calls;
        line = vqtrace::json_line(c, blocks_name, time);
        written += line.size();
        std::fwrite(line.data(), 1, line.size(), trace);
    };
    Call c;
    c.op = Op::add;
    c.h = 4096;
    c.text = "PXI0::1::INSTR";
    c.type = 2;
    put(c);
    std::vector<unsigned char> inline_bytes(40000), file_bytes(std::size_t{1} << 20);
    for (std::size_t k = 0; k < file_bytes.size(); ++k) file_bytes[k] = static_cast<unsigned char>(k * 13 + 5);
    for (std::size_t k = 0; k < inline_bytes.size(); ++k) inline_bytes[k] = static_cast<unsigned char>(k * 7 + 1);
    for (uint64_t i = 0; written + (std::size_t{1} << 20) < bytes; ++i) {
        Call q;
        q.op = Op::send;
        q.h = 4096;
        q.flag = 1;
        q.text = "MEAS:VOLT? INP" + std::to_string(i % 4 + 1) + ",CYCL" + std::to_string(i % 97);
        put(q);
        Call r;
        r.op = Op::receive;
        r.h = 4096;
        r.flag = 1;
        r.format = "%lf";
        r.text = std::to_string(static_cast<double>(i % 100000) * 1e-3);
        put(r);
        if (i % 64 == 0) {
            Call set;
            set.op = Op::send;
            set.h = 4096;
            set.text = "SWE:TIME " + std::to_string(static_cast<double>(i % 1000 + 1) * 1e-9);
            put(set);
        }
        if (i % 4096 == 0) {
            Call b;
            b.op = Op::blkin;
            b.h = 4096;
            b.address = 0x100000;
            b.count = static_cast<uint32_t>(inline_bytes.size());
            b.block.present = true;
            b.block.bytes = inline_bytes;
            put(b);
        }
        if (i % 65536 == 0) {
            Call b;
            b.op = Op::blkin;
            b.h = 4096;
            b.address = 0x200000;
            b.count = static_cast<uint32_t>(file_bytes.size());
            b.block.present = true;
            b.block.file = 0;
            b.block.offset = block_bytes;
            std::fwrite(file_bytes.data(), 1, file_bytes.size(), blocks);
            block_bytes += file_bytes.size();
            put(b);
        }
    }
    c = Call();
    c.op = Op::remove;
    c.h = 4096;
    put(c);
    const bool ok = std::ferror(trace) == 0 && std::ferror(blocks) == 0;
    return (std::fclose(trace) == 0) & (std::fclose(blocks) == 0) & ok;
}

// The measuring process (this program, fresh): runs @p argv and writes its exit code and peak
// resident memory (KiB) to @p out. A process's peak counts the memory of the process that made
// it, at the time, so the measured command is started from this small process, never from the
// benchmark itself.
int measure(const char *out, char **argv) {
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
    }
    FILE *f = std::fopen(out, "w");
    if (!f) return 2;
    std::fprintf(f, "%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss);
    return std::fclose(f) == 0 ? 0 : 2;
}

// Runs @p args with its output thrown away, through the measuring process; its exit code and
// peak resident memory in KiB (the largest of it and the processes it waited for).
bool peak_of(const std::string &self, const std::string &out, std::vector<std::string> args, int &code, double &kib) {
    args.insert(args.begin(), {self, "--measure", out});
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    FILE *f = std::fopen(out.c_str(), "r");
    const bool read = f && std::fscanf(f, "%d %lf", &code, &kib) == 2;
    if (f) std::fclose(f);
    std::remove(out.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && read;
}

// The program vqscope-replay runs: every call of @p trace_path (read call by call) made on the
// libvqlink.so its library path finds; writes its own peak (KiB) to @p peak_path.
int play_through_library(const char *trace_path, const char *peak_path) {
    void *library = dlopen("libvqlink.so", RTLD_NOW | RTLD_LOCAL);
    vqlink::Operations io{};
    if (!library || !vqlink::resolve(library, io)) {
        std::fprintf(stderr, "replay_bench: no I/O library: %s\n", dlerror());
        return 2;
    }
    vqtrace::TraceReader reader;
    std::string error;
    if (!reader.open(trace_path, error)) {
        std::fprintf(stderr, "replay_bench: %s\n", error.c_str());
        return 2;
    }
    std::map<int64_t, int> handles;
    std::vector<unsigned char> in, out;
    std::size_t differing = 0;
    vqtrace::Call c;
    int got = 0;
    while ((got = reader.next(c, error)) > 0) {
        const auto it = handles.find(c.h);
        const int h = it != handles.end() ? it->second : static_cast<int>(c.h);
        if (c.op == vqtrace::Op::blkin) in.resize(c.count);
        if (c.op == vqtrace::Op::blkout) {
            out.resize(c.count);
            if (c.block.present) reader.trace().read_block(c, out.data());
        }
        int opened = 0;
        const int64_t status = make_call(io, c, h, opened, in.data(), out.data());
        if (c.op == vqtrace::Op::add && status == 0) handles[c.h] = opened;
        if (status != c.status) ++differing;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (FILE *f = std::fopen(peak_path, "w")) {
        std::fprintf(f, "%ld\n", usage.ru_maxrss);
        std::fclose(f);
    }
    if (got < 0) std::fprintf(stderr, "replay_bench: %s\n", error.c_str());
    return got < 0 || differing != 0 ? 1 : 0;
}

int memory_figures(const std::string &dir) {
    const char *tool_setting = std::getenv("VQSCOPE_REPLAY_TOOL");
    std::string library_dir = VQ_BENCH_REPLAY;
    library_dir = library_dir.substr(0, library_dir.rfind('/'));
    const std::string tool = tool_setting && *tool_setting ? tool_setting : library_dir + "/vqscope-replay";
    if (access(tool.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "replay_bench: %s not found: build the vqscope-replay target first\n", tool.c_str());
        return 1;
    }
    const char *mb_setting = std::getenv("VQSCOPE_BENCH_TRACE_MB");
    const uint64_t megabytes = mb_setting && *mb_setting ? std::strtoull(mb_setting, nullptr, 10) : 1000;
    const std::string trace = dir + "/long.jsonl";
    const std::string peak_file = dir + "/peak";
    auto clean = [&] {
        std::remove(trace.c_str());
        std::remove((trace + ".blocks").c_str());
        std::remove(peak_file.c_str());
    };
    std::size_t calls = 0;
    uint64_t block_bytes = 0;
    if (megabytes == 0 || megabytes > 1073 || !write_memory_trace(trace, megabytes * 1000 * 1000, calls, block_bytes)) {
        std::fprintf(stderr, "replay_bench: cannot write a trace of %llu MB in %s\n",
                     static_cast<unsigned long long>(megabytes), dir.c_str());
        clean();
        return 1;
    }
    struct stat st {}, bst {};
    stat(trace.c_str(), &st);
    stat((trace + ".blocks").c_str(), &bst);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    setenv("VQSCOPE_REPLAY_LIBDIR", library_dir.c_str(), 0);  // a setting of its own is kept

    struct Figure {
        const char *name;
        std::vector<std::string> args;
        int expected_code;
        double kib = 0;
        int code = -1;
    } figures[] = {
        {"show", {tool, "show", trace}, 0},
        {"diff (the trace with itself)", {tool, "diff", trace, trace}, 0},
        {"run: vqscope-replay itself", {tool, "run", trace, "--", "/bin/true"}, 1},  // true replays nothing
        {"run: the whole run", {tool, "run", trace, "--", self, "--play", trace, peak_file}, 0},
        {"floor", {"/bin/true"}, 0},
    };
    for (Figure &f : figures) {
        if (!peak_of(self, dir + "/measured", f.args, f.code, f.kib) || f.code != f.expected_code) {
            std::fprintf(stderr, "replay_bench: %s exited %d, not %d\n", f.name, f.code, f.expected_code);
            clean();
            return 1;
        }
    }
    double program_kib = 0;
    if (FILE *f = std::fopen(peak_file.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &program_kib) != 1) program_kib = 0;
        std::fclose(f);
    }
    clean();

    const double library_goal = kLibraryFixedMiB + kLibraryBytesPerCall * static_cast<double>(calls) / (1 << 20);
    std::printf("Peak resident memory of vqscope-replay on a trace of %.1f MB on disk (%zu calls; block file %.1f MiB):\n",
                static_cast<double>(st.st_size) / 1e6, calls, static_cast<double>(bst.st_size) / (1 << 20));
    for (const Figure &f : figures) {
        if (f.expected_code != 0 || f.args[0] != tool || f.args[1] == "run") continue;
        std::printf("  %-46s %8.1f MiB  (goal: at most %.0f MiB whatever the trace's size) %s\n", f.name, mib(f.kib),
                    kToolGoalMiB, mib(f.kib) <= kToolGoalMiB ? "met" : "MISSED");
    }
    std::printf("  %-46s %8.1f MiB  (goal: at most %.0f MiB) %s\n", figures[2].name, mib(figures[2].kib), kToolGoalMiB,
                mib(figures[2].kib) <= kToolGoalMiB ? "met" : "MISSED");
    std::printf("  %-46s %8.1f MiB  (%.1f bytes per recorded call; goal: at most %.0f MiB + %.0f bytes per call = "
                "%.0f MiB) %s\n",
                "run: the program with the replay library", mib(program_kib),
                program_kib * 1024 / static_cast<double>(calls), kLibraryFixedMiB, kLibraryBytesPerCall, library_goal,
                mib(program_kib) <= library_goal ? "met" : "MISSED");
    std::printf("  %-46s %8.1f MiB  (the largest process of the run)\n", figures[3].name, mib(figures[3].kib));
    std::printf("  the trace on disk: %.1f MiB, its block file %.1f MiB (/bin/true, measured the same way: %.1f MiB)\n",
                static_cast<double>(st.st_size) / (1 << 20), static_cast<double>(bst.st_size) / (1 << 20),
                mib(figures[4].kib));
    return 0;
}

}  // namespace

int speed_figures(const std::string &dir) {
    const std::string trace_path = dir + "/read.jsonl";
    const std::string report_path = dir + "/replay.report";
    auto clean = [&] {
        std::remove(trace_path.c_str());
        std::remove((trace_path + ".blocks").c_str());
        std::remove(report_path.c_str());
    };

    if (const int code = run_child(trace_path); code != 0) {
        std::fprintf(stderr, "replay_bench: recording the read exited %d\n", code);
        clean();
        return 1;
    }
    std::string error;
    auto trace = vqtrace::read_trace(trace_path.c_str(), error);
    if (!trace) {
        std::fprintf(stderr, "replay_bench: the recorded trace: %s\n", error.c_str());
        clean();
        return 1;
    }
    std::size_t block_bytes = 0, block_calls = 0;
    std::vector<std::vector<unsigned char>> written(trace->calls.size());
    for (std::size_t i = 0; i < trace->calls.size(); ++i) {
        const vqtrace::Call &c = trace->calls[i];
        if (c.op == vqtrace::Op::blkin) {
            block_bytes += c.count;
            ++block_calls;
        }
        if (c.op == vqtrace::Op::blkout && c.block.present) {
            written[i].resize(c.count);
            trace->read_block(c, written[i].data());
        }
    }

    Side standin{"stand-in"};
    Side replay{"replay"};
    void *standin_library = open_library(VQ_BENCH_STANDIN, standin.io);
    void *replay_library = open_library(VQ_BENCH_REPLAY, replay.io);
    if (!standin_library || !replay_library || !standin_control.resolve(standin_library) ||
        standin_control.register_record_instrument() != 0 || !fill_standin_memory(standin.io)) {
        std::fprintf(stderr, "replay_bench: the stand-in cannot be set up\n");
        clean();
        return 1;
    }
    standin.opened = script_standin_session;
    auto load = reinterpret_cast<int (*)(const char *, int, const char *)>(dlsym(replay_library, "vqreplay_load"));
    auto finish = reinterpret_cast<int (*)()>(dlsym(replay_library, "vqreplay_finish"));
    if (!load || !finish) {
        std::fprintf(stderr, "replay_bench: %s is not the replay library\n", VQ_BENCH_REPLAY);
        clean();
        return 1;
    }

    std::vector<unsigned char> from_standin(block_bytes, 1), from_replay(block_bytes, 2);
    auto seconds = [](auto &&round) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = round();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok ? t : -1.0;
    };
    auto standin_round = [&] { return play(standin, *trace, written, from_standin, error); };
    auto replay_round = [&] {
        if (load(trace_path.c_str(), 1, report_path.c_str()) != 0) {
            error = "the replay library cannot load the trace (see " + report_path + ")";
            return false;
        }
        const bool ok = play(replay, *trace, written, from_replay, error);
        const int failures = finish();
        if (ok && failures != 0) error = "the replay reported " + std::to_string(failures) + " failures";
        return ok && failures == 0;
    };

    std::vector<double> standin_seconds, replay_seconds, ratios;
    for (int round = -1; round < kRounds; ++round) {  // round -1 warms both up, untimed
        std::fill(from_standin.begin(), from_standin.end(), 1);
        std::fill(from_replay.begin(), from_replay.end(), 2);
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = seconds(standin_round);
            b = a < 0 ? -1.0 : seconds(replay_round);
        } else {
            b = seconds(replay_round);
            a = b < 0 ? -1.0 : seconds(standin_round);
        }
        if (a < 0 || b < 0 || from_standin != from_replay) {
            std::fprintf(stderr, "replay_bench: round %d: %s\n", round,
                         a < 0 || b < 0 ? error.c_str() : "the replayed block bytes differ from the stand-in's");
            clean();
            return 1;
        }
        if (round < 0) continue;
        standin_seconds.push_back(a);
        replay_seconds.push_back(b);
        ratios.push_back(b / a);
    }
    clean();

    const double ratio = median(ratios);
    std::printf("8M-point int16 waveform read, recorded once, its %zu I/O calls (%zu block reads, %.1f MiB) made "
                "%d times on each library, interleaved:\n",
                trace->calls.size(), block_calls, static_cast<double>(block_bytes) / (1 << 20), kRounds);
    std::printf("  stand-in I/O library:            %8.2f ms  (median)\n", median(standin_seconds) * 1e3);
    std::printf("  replay library (load + calls):   %8.2f ms  (median)\n", median(replay_seconds) * 1e3);
    std::printf("  replay / stand-in:               %8.2f    (median of the per-round ratios; goal: at most %.2f) %s\n",
                ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--record") == 0) return record(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--play") == 0) return play_through_library(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "--measure") == 0) return measure(argv[2], argv + 3);
    const bool speed = argc == 1 || (argc == 2 && std::strcmp(argv[1], "--speed") == 0);
    const bool memory = argc == 1 || (argc == 2 && std::strcmp(argv[1], "--memory") == 0);
    if (!speed && !memory) {
        std::fprintf(stderr, "usage: vqscope-bench-replay [--speed | --memory]\n");
        return 2;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string dir_pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqreplay-bench.XXXXXX";
    std::vector<char> dir_buffer(dir_pattern.begin(), dir_pattern.end());
    dir_buffer.push_back('\0');
    if (!mkdtemp(dir_buffer.data())) {
        std::perror("replay_bench: mkdtemp");
        return 1;
    }
    const std::string dir = dir_buffer.data();
    int code = speed ? speed_figures(dir) : 0;
    if (code == 0 && memory) {
        if (speed) std::printf("\n");
        code = memory_figures(dir);
    }
    rmdir(dir.c_str());
    return code;
}
