// waveform_bench.cpp - speed of the waveform path measured against the memory-bandwidth bound.
//
// Every figure is the median of repeated runs, printed as a ratio to a memcpy of the n doubles of
// volts the caller asked for (also for the reads, which write volts and times), measured in the
// same process right after each call. The figures are taken twice, each in a process of its
// own: with one thread (VQSCOPE_THREADS=1) and with the worker pool (VQSCOPE_THREADS=4, or the
// value of --pool-threads=N). Records have 8M points,
// far larger than the caches; every buffer is touched before timing. The hardware path runs
// on the stand-in I/O library (block reads and writes are copies from and to its memory).
//
// The record upload waits half a second after its preamble by design. This program's usleep
// counts those waits instead of sleeping, so the figures show the work of the load; the
// number of waits skipped is printed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vqlink_control.h"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

unsigned long long waits_skipped = 0;

}  // namespace

extern "C" int usleep(useconds_t) {
    ++waits_skipped;
    return 0;
}

namespace {

constexpr size_t kPoints = size_t{8} << 20;
constexpr int kSim = 0;
constexpr int kRepetitions = 9;
constexpr int kIterations = 10;

// A buffer aligned to a cache line, written once so that its pages are resident.
template <class T>
T *resident(size_t n) {
    const size_t bytes = (n * sizeof(T) + 63) / 64 * 64;
    auto *p = static_cast<T *>(std::aligned_alloc(64, bytes));
    std::memset(p, 0, bytes);
    return p;
}

struct Data {
    double *volts = resident<double>(kPoints);
    double *times = resident<double>(kPoints);
    double *copy_source = resident<double>(2 * kPoints);
    double *copy_target = resident<double>(2 * kPoints);
    double *in_place = resident<double>(kPoints);  // a raw record converted where it lies
    double *source_volts = resident<double>(kPoints);
    int8_t *c8 = resident<int8_t>(kPoints);
    int16_t *c16 = resident<int16_t>(kPoints);
    int32_t *c32 = resident<int32_t>(kPoints);
    float *f32 = resident<float>(kPoints);
    double *f64 = resident<double>(kPoints);

    Data() {
        std::mt19937 random(7);
        for (size_t i = 0; i < kPoints; ++i) {
            const uint32_t r = random();
            c8[i] = static_cast<int8_t>(r);
            c16[i] = static_cast<int16_t>(r);
            c32[i] = static_cast<int32_t>(r);
            f32[i] = static_cast<float>(static_cast<int16_t>(r)) * 1e-4f;
            f64[i] = static_cast<double>(f32[i]);
            source_volts[i] = f64[i];
            copy_source[i] = f64[i];
            copy_source[kPoints + i] = f64[i];
        }
    }
    const void *raw(uint32_t type) const {
        const void *records[] = {c8, c16, c32, f32, f64};
        return records[type];
    }
};

Data &data() {
    static Data d;
    return d;
}

constexpr uint32_t kBytesPerPoint[] = {1, 2, 4, 4, 8};
const char *const kTypeNames[] = {"int8", "int16", "int32", "float32", "float64"};

// ---- the stand-in instrument of the hardware path ----

constexpr uint32_t kRecordAddress = 4u << 20;

struct Instrument {
    int handle = 0;
    uint32_t next_address = kRecordAddress;
};

// Answers the preamble query and gives each chunk of a download the address of its points.
int respond(void *context, int, const char *query, char *reply, size_t size) {
    auto *ins = static_cast<Instrument *>(context);
    if (std::strncmp(query, "TRAC:PRE?", 9) == 0) {
        ins->next_address = kRecordAddress;
        std::snprintf(reply, size, "1,%zu,1,1e-09,0,0.0001,0", kPoints);
        return 0;
    }
    if (std::strncmp(query, "TRAC:LOAD:", 10) == 0) {
        const unsigned long chunk = std::strtoul(std::strrchr(query, ',') + 1, nullptr, 10);
        std::snprintf(reply, size, "%u", ins->next_address);
        ins->next_address += static_cast<uint32_t>(chunk * 2);
        return 0;
    }
    return 1;
}

Instrument &instrument() {
    static Instrument ins = [] {
        Instrument i;
        // Default block and buffer sizes (a few MB); memory for a 16-bit record of 8M points.
        vqlinkctl_config c = vqlinkctl_default_config(0x12000101);
        c.memory_size = kRecordAddress + static_cast<uint32_t>(kPoints * 2);
        vqlinkctl_register("PXI9::9::INSTR", &c);
        uint32_t model = 0;
        vqscopeM_init("PXI9::9::INSTR", 0, 0, 2, &model, &i.handle);
        vqlinkctl_memory_write(i.handle, kRecordAddress, data().c16, static_cast<uint32_t>(kPoints * 2));
        return i;
    }();
    static bool responder = (vqlinkctl_set_responder(ins.handle, respond, &ins), true);
    (void)responder;
    return ins;
}

void simulated() {
    static bool opened = [] {
        int h = -1;
        vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h);
        vqscopeM_load_waveform(kSim, 8, data().source_volts, 1, kPoints, 1, 4, 1e-9, 0.0, 1.0, 0.0);
        return true;
    }();
    (void)opened;
}

// ---- the operations ----

// The reference: a memcpy of @p arrays arrays of doubles (those the operation writes).
void copy_reference(size_t arrays) {
    Data &d = data();
    std::memcpy(d.copy_target, d.copy_source, arrays * kPoints * sizeof(double));
    benchmark::DoNotOptimize(d.copy_target);
    benchmark::ClobberMemory();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times @p op and, right after it in every iteration, the reference copy; the repetition's
// figure is the ratio of the two sums. Pairing them keeps the ratio steady while other work
// on the machine changes the memory bandwidth left to this process. @p prepare runs untimed
// before each operation.
template <class Prepare, class Op>
void paired(benchmark::State &state, size_t arrays, Prepare prepare, Op op) {
    double op_seconds = 0.0, reference_seconds = 0.0;
    for (auto _ : state) {
        prepare();
        auto start = std::chrono::steady_clock::now();
        if (!op()) {
            state.SkipWithError("the operation failed");
            break;
        }
        benchmark::ClobberMemory();
        const double t = seconds_since(start);
        start = std::chrono::steady_clock::now();
        copy_reference(arrays);
        reference_seconds += seconds_since(start);
        op_seconds += t;
        state.SetIterationTime(t);
    }
    if (reference_seconds > 0.0) state.counters["ratio"] = op_seconds / reference_seconds;
    state.counters["reference_ms"] =
        benchmark::Counter(reference_seconds * 1e3, benchmark::Counter::kAvgIterations);
}

void nothing() {}

void memcpy_doubles(benchmark::State &state, size_t arrays) {
    paired(state, arrays, nothing, [arrays] {
        copy_reference(arrays);
        return true;
    });
}

void convert(benchmark::State &state, uint32_t type) {
    Data &d = data();
    paired(state, 1, nothing, [&d, type] {
        return vqscopeM_convert_code_to_volt(kSim, 0, d.raw(type), type, 1, 1, kPoints, 0.001, 0.5, 1e-9, 0,
                                             d.volts) == 0;
    });
}

// The raw record is put back before each conversion, untimed.
void convert_in_place(benchmark::State &state, uint32_t type) {
    Data &d = data();
    paired(
        state, 1, [&d, type] { std::memcpy(d.in_place, d.raw(type), kPoints * kBytesPerPoint[type]); },
        [&d, type] {
            return vqscopeM_convert_code_to_volt(kSim, 0, d.in_place, type, 1, 1, kPoints, 0.001, 0.5, 1e-9, 0,
                                                 d.in_place) == 0;
        });
}

void simulated_read(benchmark::State &state) {
    simulated();
    Data &d = data();
    paired(state, 1, nothing, [&d] { return vqscopeM_read_waveform(kSim, 8, d.volts, d.times, 4) == 0; });
}

void hardware_read(benchmark::State &state) {
    Instrument &ins = instrument();
    Data &d = data();
    paired(
        state, 1, [&ins] { vqlinkctl_clear_log(ins.handle); },
        [&ins, &d] { return vqscopeM_read_waveform(ins.handle, 0, d.volts, d.times, 1) >= 0; });
}

void simulated_load(benchmark::State &state, bool fresh) {
    simulated();
    Data &d = data();
    paired(
        state, 1,
        [fresh] {  // fresh: the channel holds nothing, so its buffer is allocated anew
            if (fresh) vqscopeM_load_waveform(kSim, 9, nullptr, 1, 0, 1, 4, 1e-9, 0.0, 1.0, 0.0);
        },
        [&d] {
            return vqscopeM_load_waveform(kSim, 9, d.source_volts, 1, kPoints, 1, 4, 1e-9, 0.0, 1.0, 0.0) == 0;
        });
}

void hardware_load(benchmark::State &state) {
    Instrument &ins = instrument();
    Data &d = data();
    paired(
        state, 1, [&ins] { vqlinkctl_clear_log(ins.handle); },
        [&ins, &d] {
            return vqscopeM_load_waveform(ins.handle, 8, d.source_volts, 1, kPoints, 1, 1, 1e-9, 0.0, 1e-4, 0.0) >=
                   0;
        });
}

// ---- figures ----

struct Figure {
    std::string name;
    size_t arrays;  // arrays of doubles the reference copies
    double goal;       // with one thread
    double pool_goal;  // with the pool
    std::string note;
};

std::vector<Figure> &figures() {
    static std::vector<Figure> f;
    return f;
}

template <class F>
void add(const std::string &name, F f, size_t arrays, double goal = 0.0, double pool_goal = 0.0,
         const std::string &note = {}) {
    benchmark::RegisterBenchmark(name.c_str(), f)
        ->Repetitions(kRepetitions)
        ->Iterations(kIterations)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    figures().push_back({name, arrays, goal, pool_goal, note});
}

// Keeps the medians of every benchmark for the table at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}
    struct Median {
        double ms = 0.0, reference_ms = 0.0, ratio = 0.0;
    };
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            Median &m = medians[r.run_name.function_name];
            m.ms = r.GetAdjustedRealTime();
            if (auto c = r.counters.find("ratio"); c != r.counters.end()) m.ratio = c->second;
            if (auto c = r.counters.find("reference_ms"); c != r.counters.end()) m.reference_ms = c->second;
        }
    }
    std::map<std::string, Median> medians;
};

long resident_kib(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Peak resident memory one call adds, in MiB: the peak is reset first (where the kernel allows).
template <class F>
double extra_peak_mib(F call) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = resident_kib("VmRSS:");
    call();
    const long peak = resident_kib("VmHWM:");
    return static_cast<double>(peak - before) / 1024.0;
}

// Runs this program again with VQSCOPE_THREADS=@p threads and the child flag; its exit status.
int run_child(char **argv, const std::string &threads) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "VQSCOPE_THREADS=", 16) != 0) env.push_back(*e);
    env.push_back("VQSCOPE_THREADS=" + threads);
    env.push_back(std::string("VQBENCH_CHILD=1"));
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char **argv) {
    if (std::getenv("VQBENCH_CHILD") == nullptr) {
        std::string pool = "4";
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--pool-threads=", 15) == 0) pool = argv[i] + 15;
        std::printf("== one thread (VQSCOPE_THREADS=1)\n");
        std::fflush(stdout);
        int status = run_child(argv, "1");
        std::printf("\n== the worker pool (VQSCOPE_THREADS=%s)\n", pool.c_str());
        std::fflush(stdout);
        status |= run_child(argv, pool);
        return status;
    }
    const char *threads = std::getenv("VQSCOPE_THREADS");
    const bool pooled = threads != nullptr && std::strcmp(threads, "1") != 0;
    // No colour codes where the output is not a terminal.
    std::vector<char *> args(argv, argv + argc);
    std::string colour = "--benchmark_color=false";
    if (!isatty(STDOUT_FILENO)) args.push_back(colour.data());
    for (auto it = args.begin(); it != args.end();)
        it = std::strncmp(*it, "--pool-threads=", 15) == 0 ? args.erase(it) : it + 1;
    int nargs = static_cast<int>(args.size());

    data();  // every buffer resident before the first timing
    add("memcpy/1 array (reference)", [](benchmark::State &s) { memcpy_doubles(s, 1); }, 1);
    // Goals with one thread and with the pool.
    const double convert_goals[] = {0.55, 0.55, 0.65, 0.65, 0.85};
    const double convert_pool_goals[] = {0.35, 0.35, 0.35, 0.35, 0.85};
    const double in_place_goals[] = {0.60, 0.60, 0.65, 0.65, 0.85};
    for (uint32_t type = 0; type < 5; ++type) {
        add(std::string("convert/") + kTypeNames[type], [type](benchmark::State &s) { convert(s, type); }, 1,
            convert_goals[type], convert_pool_goals[type]);
        add(std::string("convert in place/") + kTypeNames[type],
            [type](benchmark::State &s) { convert_in_place(s, type); }, 1, in_place_goals[type],
            in_place_goals[type], type == 4 ? "nothing to move" : "");
    }
    add("read simulated/volts+times", simulated_read, 1, 1.4, 0.7, "divided by n doubles of volts");
    add("read hardware int16/volts+times", hardware_read, 1, 1.5, 1.5,
        "divided by n doubles of volts; includes the raw record");
    add("load simulated/same size held", [](benchmark::State &s) { simulated_load(s, false); }, 1, 1.5, 1.5);
    add("load simulated/fresh buffer", [](benchmark::State &s) { simulated_load(s, true); }, 1, 1.5, 1.5);
    add("load hardware int16", hardware_load, 1, 1.5, 1.5, "upload waits skipped");

    benchmark::Initialize(&nargs, args.data());
    MedianReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const bool tty = isatty(STDOUT_FILENO);
    std::printf("\n%zu points per record; medians of %d runs of %d calls; ratio = time of the calls / time of\n"
                "a memcpy of the n doubles of volts (the reads too, though they also write n times), run\n"
                "right after each call; %s\n",
                kPoints, kRepetitions, kIterations,
                pooled ? (std::string("worker pool of VQSCOPE_THREADS=") + threads).c_str() : "one thread");
    std::printf("%-36s %10s %13s %8s %6s\n", "figure", "median ms", "reference ms", "ratio", "goal");
    for (const Figure &f : figures()) {
        auto m = reporter.medians.find(f.name);
        if (m == reporter.medians.end()) continue;
        const double ratio = m->second.ratio;
        const double goal = pooled ? f.pool_goal : f.goal;
        std::printf("%-36s %10.3f %13.3f %8.3f", f.name.c_str(), m->second.ms, m->second.reference_ms, ratio);
        if (goal > 0.0) {
            const bool met = ratio <= goal;
            std::printf(" %6.2f  %s%s%s%s", goal, tty ? (met ? "\033[32m" : "\033[31m") : "", met ? "met" : "NOT MET",
                        tty ? "\033[0m" : "", f.note.empty() ? "" : ("; " + f.note).c_str());
        }
        std::printf("\n");
    }

    // Memory: what one call adds at its peak, and the process's peak.
    if (reporter.medians.count("read hardware int16/volts+times")) {
        Instrument &ins = instrument();
        Data &d = data();
        const double extra = extra_peak_mib([&] { vqscopeM_read_waveform(ins.handle, 0, d.volts, d.times, 1); });
        std::printf("\nextra peak resident memory of one hardware read: %.1f MiB (one raw record: %.1f MiB)\n",
                    extra, static_cast<double>(kPoints * 2) / (1 << 20));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the process: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("upload waits counted instead of slept: %llu\n", waits_skipped);
    benchmark::Shutdown();
    return 0;
}
