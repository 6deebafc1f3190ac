// concurrency_test.cpp - the driver called from several threads at once. Threads on their own
// instrument handles must not disturb each other; threads on one handle must get whole calls:
// every call's operations contiguous on the wire and every result its own; threads on different
// handles must not wait for each other; grouping calls with the session lock, closing a handle
// under load and forking must be safe. Run under ThreadSanitizer in CI, where any shared state
// written without a lock is reported. No test waits for time: each waits for the exact condition
// it checks (a deadlock shows as the test's time-out).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/standin.hpp"
#include "vqlink_control.h"
#include "vqscope.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 120;
constexpr int kLoadEvery = 40;  // a load sleeps half a second for the preamble to settle
constexpr uint32_t kBlockBuffer = 0x8000;
constexpr uint32_t kRecordAddress = 0x1000;

// One thread's instrument and what it answers.
struct Worker {
    int index = 0;
    int handle = 0;
    std::string resource;
    // Replies the responder gives; written by the owning thread only, between calls.
    std::string source_reply;
    std::string level_reply;
    std::string preamble;
    uint32_t bytes_per_point = 2;
    uint32_t served = 0;  // points of the current record handed out, chunk after chunk
    std::vector<std::string> errors;

    void error(const std::string &what) {
        if (errors.size() < 20) errors.push_back(what);
    }
};

// Called by the stand-in, on the thread that made the call, for the worker's own handle.
int respond(void *context, int, const char *query, char *reply, std::size_t size) {
    auto &w = *static_cast<Worker *>(context);
    const std::string q = query;
    std::string text;
    if (q == "TRIG:SOUR?") {
        text = w.source_reply;
    } else if (q == "TRIG:INP1:LEV?") {
        text = w.level_reply;
    } else if (q.rfind("TRAC:PRE? ", 0) == 0) {
        text = w.preamble;
        w.served = 0;
    } else if (q.rfind("TRAC:LOAD:", 0) == 0) {
        // The record lies at kRecordAddress; each chunk is handed out where it continues it.
        unsigned chunk = 0;
        const char *comma = std::strrchr(query, ',');
        if (comma == nullptr || std::sscanf(comma + 1, "%u", &chunk) != 1) return 1;
        text = std::to_string(kRecordAddress + w.served * w.bytes_per_point);
        w.served += chunk;
    } else {
        return 1;
    }
    std::snprintf(reply, size, "%s", text.c_str());
    return 0;
}

std::vector<vqtest::Op> log_of(int handle) {
    std::vector<vqtest::Op> out;
    const std::size_t n = vqlinkctl_event_count(handle);
    for (std::size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        out.push_back({e.kind, e.flag, e.format ? e.format : "", e.text ? std::string(e.text, e.length) : "",
                       e.address, e.count, e.result});
    }
    return out;
}

std::string last_sent(int handle) {
    auto ops = log_of(handle);
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        if (it->kind == VQLINKCTL_SEND) return it->text;
    return {};
}

void run(Worker &w, std::atomic<int> &ready) {
    const int t = w.index;
    // Every thread opens its own instrument at the same moment as the others, so the first
    // use of the I/O library happens on several threads at once.
    vqlinkctl_config config = vqlinkctl_default_config(t % 2 ? 0x12000201 : 0x12000101);
    config.memory_size = 64u << 10;
    config.block_buffer_addr = kBlockBuffer;
    // Small buffers: a record of a few dozen points already moves in several chunks and blocks.
    config.maximum_transfer_size = 16u * (t + 1);
    config.download_buffer_size = 64u * (t + 1);
    config.upload_buffer_size = 8u * (t + 1);
    if (vqlinkctl_register(w.resource.c_str(), &config) != 0) return w.error("register");
    ready.fetch_add(1);
    while (ready.load() < kThreads) std::this_thread::yield();
    uint32_t model = 0;
    if (vqscopeM_init(w.resource.c_str(), 0, 0, 2, &model, &w.handle) != 0 || model != config.model)
        return w.error("open");
    vqlinkctl_set_responder(w.handle, respond, &w);

    // The record: 16-bit codes of this thread only.
    const uint32_t points = 40 + 7 * t;
    std::vector<int16_t> codes(points);
    for (uint32_t i = 0; i < points; ++i) codes[i] = static_cast<int16_t>(1000 * t + 3 * i - 50);
    vqlinkctl_memory_write(w.handle, kRecordAddress, codes.data(), points * 2);
    const double y_increment = 0.5 + t, y_origin = -1.0 * t, x_increment = 1e-6 * (t + 1);
    char preamble[128];
    std::snprintf(preamble, sizeof preamble, "1,%u,1,%.17g,0,%.17g,%.17g", points, x_increment, y_increment, y_origin);
    w.preamble = preamble;
    std::vector<double> volts(points), times(points);

    for (int round = 0; round < kRounds; ++round) {
        const std::string tag = "thread " + std::to_string(t) + " round " + std::to_string(round) + ": ";
        // A setting, and a query of it answered by this instrument.
        const int input = (t + round) % 4;
        if (vqscopeM_single_trigger_source(w.handle, 10 + input) < 0) w.error(tag + "trigger source");
        if (last_sent(w.handle) != "TRIG:SOUR INP" + std::to_string(input + 1))
            w.error(tag + "sent " + last_sent(w.handle));
        w.source_reply = "INP" + std::to_string(input + 1);
        int source = -1;
        if (vqscopeM_single_trigger_source_query(w.handle, &source) < 0 || source != 10 + input)
            w.error(tag + "trigger source read back as " + std::to_string(source));

        const double level = t + round / 1024.0;
        if (vqscopeM_single_trigger_level(w.handle, 10, level) < 0) w.error(tag + "trigger level");
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", level);
        w.level_reply = text;
        double read_level = -1;
        if (vqscopeM_single_trigger_level_query(w.handle, 10, &read_level) < 0 || read_level != level)
            w.error(tag + "trigger level read back as " + std::to_string(read_level));

        // The chunked read of this thread's record.
        w.bytes_per_point = 2;
        std::fill(volts.begin(), volts.end(), 0.0);
        const int status = vqscopeM_read_waveform(w.handle, t % 4, volts.data(), times.data(), 1);
        if (status < 0) w.error(tag + "read_waveform " + std::to_string(status));
        for (uint32_t i = 0; i < points && status >= 0; ++i) {
            if (volts[i] != y_origin + y_increment * codes[i] || times[i] != i * x_increment) {
                w.error(tag + "point " + std::to_string(i) + " reads " + std::to_string(volts[i]));
                break;
            }
        }

        if (round % kLoadEvery == 0) {
            // Volts that are whole multiples of the increment load as exact codes.
            const uint32_t n = 12 + t;
            std::vector<double> load(n);
            for (uint32_t i = 0; i < n; ++i) load[i] = (100.0 * t + i + round) * 0.5;
            const int channel = 8 + t % 4;
            if (vqscopeM_load_waveform(w.handle, channel, load.data(), 1, n, 1, 1, 1e-6, 0.0, 0.5, 0.0) < 0) {
                w.error(tag + "load_waveform");
                continue;
            }
            // The last chunk is left in the block buffer; chunks hold upload_buffer_size / 2 points.
            const uint32_t per_chunk = config.upload_buffer_size / 2;
            const uint32_t first = (n - 1) / per_chunk * per_chunk;
            std::vector<int16_t> held(n - first);
            vqlinkctl_memory_read(w.handle, kBlockBuffer, held.data(), static_cast<uint32_t>(held.size() * 2));
            for (uint32_t i = first; i < n; ++i)
                if (held[i - first] != static_cast<int16_t>(2 * load[i])) {
                    w.error(tag + "loaded code " + std::to_string(i) + " is " + std::to_string(held[i - first]));
                    break;
                }
            const std::string name = "REF" + std::to_string(channel - 7);
            if (last_sent(w.handle).rfind("TRAC:LOAD:" + name + " ", 0) != 0)
                w.error(tag + "load ended with " + last_sent(w.handle));
        }
        vqlinkctl_clear_log(w.handle);
    }
    vqlinkctl_set_responder(w.handle, nullptr, nullptr);
    if (vqscopeM_close(w.handle) < 0) w.error("close");
}

// ---- shared helpers ------------------------------------------------------------------------

// Lets a number of threads start at the same moment.
void start_together(std::atomic<int> &ready, int threads) {
    ready.fetch_add(1);
    while (ready.load() < threads) std::this_thread::yield();
}

// Something one thread waits for another to do. wait() gives false if it never happens (two
// sessions sharing a lock they must not share); the bound only turns that dead-lock into a
// failure instead of a hang, it is no pause.
class Signal {
public:
    void raise() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            raised_ = true;
        }
        cv_.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> g(mutex_);
        return cv_.wait_for(g, std::chrono::seconds(120), [&] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool raised_ = false;
};

// ---- the I/O library's one-time load (first in this file, so first in the process) ----------

using IoLibraryLoad = vqtest::HardwareTest;

TEST_F(IoLibraryLoad, ManyThreadsOpeningAtOnceAllGetTheLibrary) {
    constexpr int kOpeners = 16;
    std::vector<std::string> resources;
    for (int i = 0; i < kOpeners; ++i) {
        resources.push_back("PXI3::" + std::to_string(i) + "::INSTR");
        vqlinkctl_config config = vqlinkctl_default_config(i % 2 ? 0x12000201 : 0x12000101);
        ASSERT_EQ(vqlinkctl_register(resources.back().c_str(), &config), 0);
    }
    std::atomic<int> ready{0};
    std::vector<int> status(kOpeners, -99), handles(kOpeners, 0);
    std::vector<uint32_t> models(kOpeners, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kOpeners; ++i)
        threads.emplace_back([&, i] {
            start_together(ready, kOpeners);
            status[i] = vqscopeM_init(resources[i].c_str(), 1, 0, 2, &models[i], &handles[i]);
        });
    for (auto &t : threads) t.join();
    for (int i = 0; i < kOpeners; ++i) {
        EXPECT_EQ(status[i], 0) << resources[i];
        EXPECT_EQ(models[i], i % 2 ? 0x12000201u : 0x12000101u) << resources[i];
        EXPECT_EQ(vqscopeM_close(handles[i]), 0) << resources[i];
    }
}

using HardwareConcurrency = vqtest::HardwareTest;

TEST_F(HardwareConcurrency, ThreadsOnTheirOwnHandlesDoNotDisturbEachOther) {
    std::vector<Worker> workers(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        workers[t].index = t;
        workers[t].resource = "PXI0::" + std::to_string(10 + t) + "::INSTR";
    }
    for (Worker &w : workers) threads.emplace_back(run, std::ref(w), std::ref(ready));
    for (auto &th : threads) th.join();
    for (const Worker &w : workers) {
        SCOPED_TRACE("thread " + std::to_string(w.index));
        EXPECT_TRUE(w.errors.empty()) << testing::PrintToString(w.errors);
    }
    // The handles were distinct, so no call could have gone to another thread's instrument.
    for (int a = 0; a < kThreads; ++a)
        for (int b = a + 1; b < kThreads; ++b) EXPECT_NE(workers[a].handle, workers[b].handle);
}

// ---- eight threads on one hardware handle ----------------------------------------------------

bool same_op(const vqtest::Op &a, const vqtest::Op &b) {
    return a.kind == b.kind && a.flag == b.flag && a.format == b.format && a.text == b.text &&
           a.address == b.address && a.count == b.count && a.result == b.result;
}

std::vector<vqtest::Op> ops_from(int handle, std::size_t first) {
    std::vector<vqtest::Op> all = log_of(handle);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

// Splits @p log into whole calls: at every position exactly the next call of one caller must
// follow, operation for operation. Every call carries an operation no other caller's calls
// have (its channel name, its values), so at most one caller's call can match. Empty when the
// log splits; otherwise where it does not.
std::string split_into_calls(const std::vector<vqtest::Op> &log,
                             const std::vector<std::vector<std::vector<vqtest::Op>>> &calls) {
    std::vector<std::size_t> next(calls.size(), 0);
    std::size_t p = 0;
    while (p < log.size()) {
        bool found = false;
        for (std::size_t c = 0; c < calls.size() && !found; ++c) {
            if (next[c] == calls[c].size()) continue;
            const auto &call = calls[c][next[c]];
            if (p + call.size() <= log.size() &&
                std::equal(call.begin(), call.end(), log.begin() + static_cast<std::ptrdiff_t>(p), same_op)) {
                p += call.size();
                ++next[c];
                found = true;
            }
        }
        if (!found) return "operation " + std::to_string(p) + " \"" + log[p].text + "\" starts no caller's next call";
    }
    for (std::size_t c = 0; c < calls.size(); ++c)
        if (next[c] != calls[c].size())
            return "caller " + std::to_string(c) + " made " + std::to_string(next[c]) + " of its calls";
    return {};
}

constexpr int kCallers = 8;
constexpr int kCallerRounds = 5;
constexpr uint32_t kCallerRecords = 0x2000;  // caller t's record at kCallerRecords + t * 0x400

// One of the threads sharing a handle. The stand-in's responder runs on the thread that receives,
// so it answers from the calling thread's own caller: a question of another thread that
// reached it (a reply crossing between calls) finds no answer.
struct Caller {
    int index = 0;
    int channel = 0;  // its own channel: INP1-INP4, then REF1-REF4
    std::string name;
    std::vector<int16_t> codes;
    double y_increment = 0, y_origin = 0, x_increment = 0;
    std::string preamble;
    double holdoff = 0;  // what the instrument holds for this caller
    int count = 0;
    uint32_t served = 0;
    std::vector<std::string> errors;
    void error(const std::string &what) {
        if (errors.size() < 20) errors.push_back(what);
    }
};

thread_local Caller *this_caller = nullptr;

std::string exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

int answer_this_caller(void *, int, const char *query, char *reply, std::size_t size) {
    Caller *c = this_caller;
    if (c == nullptr) return 1;
    const std::string q = query;
    std::string text;
    if (q == "TRIG:HOLD?") {
        text = exact(c->holdoff);
    } else if (q == "TRIG:ECO?") {
        text = std::to_string(c->count);
    } else if (q == "TRAC:PRE? " + c->name) {
        text = c->preamble;
        c->served = 0;
    } else if (q.rfind("TRAC:LOAD:" + c->name + "? ", 0) == 0) {
        unsigned chunk = 0;
        const char *comma = std::strrchr(query, ',');
        if (comma == nullptr || std::sscanf(comma + 1, "%u", &chunk) != 1) return 1;
        text = std::to_string(kCallerRecords + 0x400u * c->index + c->served * 2u);
        c->served += chunk;
    } else {
        return 1;
    }
    std::snprintf(reply, size, "%s", text.c_str());
    return 0;
}

// A caller's calls, each followed by @p after (which records where the call ended).
void make_calls(Caller &c, int handle, const std::function<void()> &after) {
    std::vector<double> volts(c.codes.size()), times(c.codes.size());
    for (int round = 0; round < kCallerRounds; ++round) {
        const std::string tag = "caller " + std::to_string(c.index) + " round " + std::to_string(round) + ": ";
        c.holdoff = c.index + round / 16.0;
        c.count = 100 * c.index + round;
        if (vqscopeM_trigger_holdoff(handle, c.holdoff, c.count) < 0) c.error(tag + "holdoff");
        after();
        double holdoff = -1;
        int count = -1;
        if (vqscopeM_trigger_holdoff_query(handle, &holdoff, &count) < 0 || holdoff != c.holdoff || count != c.count)
            c.error(tag + "holdoff read back as " + exact(holdoff) + ", " + std::to_string(count));
        after();
        std::fill(volts.begin(), volts.end(), 0.0);
        const int status = vqscopeM_read_waveform(handle, c.channel, volts.data(), times.data(), 1);
        after();
        if (status < 0) {
            c.error(tag + "read_waveform " + std::to_string(status));
            continue;
        }
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            if (volts[i] != c.y_origin + c.y_increment * c.codes[i] || times[i] != static_cast<double>(i) * c.x_increment) {
                c.error(tag + "point " + std::to_string(i) + " reads " + exact(volts[i]));
                break;
            }
    }
}

using OneHardwareHandle = vqtest::HardwareTest;

TEST_F(OneHardwareHandle, EightThreadsGetWholeCallsAndTheirOwnResults) {
    vqlinkctl_config config = vqlinkctl_default_config(0x12000101);
    config.memory_size = 64u << 10;
    config.block_buffer_addr = 0x8000;
    config.maximum_transfer_size = 16;  // 8 points per block read
    config.download_buffer_size = 48;   // records of 40 points and more move in several chunks
    const int h = open(config, "PXI0::30::INSTR");
    relax_exchange(h, "the threads' traffic is checked call by call below");
    ASSERT_EQ(vqlinkctl_set_responder(h, answer_this_caller, nullptr), 0);

    std::vector<Caller> callers(kCallers);
    for (int t = 0; t < kCallers; ++t) {
        Caller &c = callers[t];
        c.index = t;
        c.channel = t < 4 ? t : 8 + (t - 4);
        c.name = t < 4 ? "INP" + std::to_string(t + 1) : "REF" + std::to_string(t - 3);
        c.codes.resize(40 + 5 * t);
        for (std::size_t i = 0; i < c.codes.size(); ++i) c.codes[i] = static_cast<int16_t>(1000 * t - 7 * static_cast<int>(i));
        ASSERT_EQ(vqlinkctl_memory_write(h, kCallerRecords + 0x400u * t, c.codes.data(),
                                         static_cast<uint32_t>(c.codes.size() * 2)), 0);
        c.y_increment = 0.25 + t;
        c.y_origin = -0.5 * t;
        c.x_increment = 1e-6 * (t + 1);
        c.preamble = "1," + std::to_string(c.codes.size()) + ",1," + exact(c.x_increment) + ",0," +
                     exact(c.y_increment) + "," + exact(c.y_origin);
    }

    // Each caller's calls one after the other first: the operations each call makes on its own.
    std::vector<std::vector<std::vector<vqtest::Op>>> calls(kCallers);
    for (Caller &c : callers) {
        this_caller = &c;
        vqlinkctl_clear_log(h);
        std::size_t begin = 0;
        make_calls(c, h, [&] {
            calls[c.index].push_back(ops_from(h, begin));
            begin = vqlinkctl_event_count(h);
        });
        ASSERT_TRUE(c.errors.empty()) << testing::PrintToString(c.errors);
        ASSERT_EQ(calls[c.index].size(), 3u * kCallerRounds);
        ASSERT_GT(calls[c.index][2].size(), 10u) << "the read moves in several chunks and blocks";
    }
    this_caller = nullptr;

    // Now all at once, on the same handle.
    vqlinkctl_clear_log(h);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (Caller &c : callers)
        threads.emplace_back([&ready, h, p = &c] {
            this_caller = p;
            start_together(ready, kCallers);
            make_calls(*p, h, [] {});
        });
    for (auto &t : threads) t.join();
    for (const Caller &c : callers) EXPECT_TRUE(c.errors.empty()) << c.index << ": " << testing::PrintToString(c.errors);
    EXPECT_EQ(split_into_calls(log_of(h), calls), "");
    vqlinkctl_set_responder(h, nullptr, nullptr);
}

// The reproduction of one hardware handle driven from two threads: waveform reads and query
// aggregates beside each other, where replies used to cross between the threads.
TEST_F(OneHardwareHandle, ReadsAndQueriesFromTwoThreadsKeepTheirReplies) {
    vqlinkctl_config config = vqlinkctl_default_config(0x12000201);
    config.memory_size = 64u << 10;
    config.maximum_transfer_size = 8;
    config.download_buffer_size = 16;
    const int h = open(config, "PXI0::31::INSTR");
    relax_exchange(h, "the results show whether a reply crossed to the other thread");
    ASSERT_EQ(vqlinkctl_set_responder(h, answer_this_caller, nullptr), 0);
    std::vector<Caller> callers(2);
    for (int t = 0; t < 2; ++t) {
        Caller &c = callers[t];
        c.index = t;
        c.channel = t;
        c.name = "INP" + std::to_string(t + 1);
        c.codes.assign(64, static_cast<int16_t>(t ? -300 : 300));
        ASSERT_EQ(vqlinkctl_memory_write(h, kCallerRecords + 0x400u * t, c.codes.data(), 128), 0);
        c.y_increment = 1;
        c.x_increment = 1;
        c.preamble = "1,64,1,1,0,1,0";
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (Caller &c : callers)
        threads.emplace_back([&ready, h, p = &c] {
            this_caller = p;
            start_together(ready, 2);
            for (int i = 0; i < 20; ++i) make_calls(*p, h, [] {});
        });
    for (auto &t : threads) t.join();
    for (const Caller &c : callers) EXPECT_TRUE(c.errors.empty()) << c.index << ": " << testing::PrintToString(c.errors);
    vqlinkctl_set_responder(h, nullptr, nullptr);
}

// ---- simulated handles -----------------------------------------------------------------------

class SimulatedHandles : public ::testing::Test {
protected:
    void SetUp() override {
        // Two handles of the one simulated instrument: the second open resets it for both.
        ASSERT_EQ(vqscopeM_initialize("SIM VQ7311 LAN", 0, 0, &handles[0]), 1);
        ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &handles[1]), 1);
        ASSERT_NE(handles[0], handles[1]);
    }
    int handles[2] = {};
};

TEST_F(SimulatedHandles, EightThreadsGroupReadModifyWritesWithTheSessionLock) {
    constexpr int kThreads = 8, kIncrements = 150;
    ASSERT_EQ(vqscopeM_single_trigger_event_count(handles[0], 0), 0);
    std::atomic<int> ready{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const int h = handles[t % 2];
            start_together(ready, kThreads);
            for (int i = 0; i < kIncrements; ++i) {
                int locked = 0, count = -1;
                if (vqscopeM_lock_session(h, &locked) != 0 || locked != 1) ++failures;
                if (vqscopeM_single_trigger_event_count_query(h, &count) < 0) ++failures;
                if (vqscopeM_single_trigger_event_count(h, count + 1) < 0) ++failures;
                if (vqscopeM_unlock_session(h, &locked) != 0 || locked != 0) ++failures;
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    int count = -1;
    ASSERT_EQ(vqscopeM_single_trigger_event_count_query(handles[1], &count), 0);
    EXPECT_EQ(count, kThreads * kIncrements) << "an increment was lost: the simulated handles' lock is not shared";
}

// The reproductions: a reference channel loaded on one thread while another reads it (a read
// used to copy from the record the load had just freed), on one handle and on two handles.
TEST_F(SimulatedHandles, LoadsAndReadsOfOneChannelSeeWholeWaveforms) {
    constexpr uint32_t kPoints = 512;
    constexpr int kChannel = 8;  // REF1
    std::vector<double> shapes[2] = {std::vector<double>(kPoints), std::vector<double>(kPoints)};
    for (uint32_t i = 0; i < kPoints; ++i) {
        shapes[0][i] = 0.5 * i;
        shapes[1][i] = -2.0 * i - 1;
    }
    // What a read gives for each shape, read alone.
    std::vector<double> expected[2];
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(vqscopeM_load_waveform(handles[0], kChannel, shapes[s].data(), 1, kPoints, 1, 4, 1e-9, 0, 1, 0), 0);
        expected[s].assign(kPoints, 0.0);
        ASSERT_EQ(vqscopeM_read_waveform(handles[0], kChannel, expected[s].data(), nullptr, 4), 0);
    }
    ASSERT_NE(expected[0], expected[1]);

    for (bool two_handles : {false, true}) {
        SCOPED_TRACE(two_handles ? "two handles" : "one handle");
        std::atomic<int> ready{0}, bad_loads{0}, bad_reads{0}, torn{0};
        std::thread loader([&] {
            start_together(ready, 2);
            for (int i = 0; i < 200; ++i)
                if (vqscopeM_load_waveform(handles[0], kChannel, shapes[i % 2].data(), 1, kPoints, 1, 4, 1e-9, 0, 1, 0) != 0)
                    ++bad_loads;
        });
        std::thread reader([&] {
            std::vector<double> volts(kPoints), times(kPoints);
            start_together(ready, 2);
            for (int i = 0; i < 200; ++i) {
                if (vqscopeM_read_waveform(handles[two_handles ? 1 : 0], kChannel, volts.data(), times.data(), 4) != 0)
                    ++bad_reads;
                else if (volts != expected[0] && volts != expected[1])
                    ++torn;
            }
        });
        loader.join();
        reader.join();
        EXPECT_EQ(bad_loads.load(), 0);
        EXPECT_EQ(bad_reads.load(), 0);
        EXPECT_EQ(torn.load(), 0) << "a read gave a mix of two loads";
    }
}

// ---- different handles never wait for each other ---------------------------------------------

using DifferentHandles = vqtest::HardwareTest;

TEST_F(DifferentHandles, CallsGoOnWhileAnotherSessionIsLocked) {
    const int first = open(0x12000101, "PXI1::1::INSTR");
    const int second = open(0x12000101, "PXI1::2::INSTR");
    relax_exchange(first, "only whether the calls complete is checked");
    relax_exchange(second, "only whether the calls complete is checked");
    int simulated = 0;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &simulated), 1);
    struct Case {
        const char *what;
        int held, called;
    };
    for (Case c : {Case{"two hardware handles", first, second}, Case{"simulator held, hardware called", simulated, first},
                   Case{"hardware held, simulator called", second, simulated}}) {
        SCOPED_TRACE(c.what);
        Signal locked, done;
        bool waited = false;
        std::thread holder([&] {
            int flag = 0;
            EXPECT_EQ(vqscopeM_lock_session(c.held, &flag), 0);
            locked.raise();
            waited = done.wait();  // still holding: the other session must not need this lock
            EXPECT_EQ(vqscopeM_unlock_session(c.held, &flag), 0);
        });
        ASSERT_TRUE(locked.wait());
        for (int i = 0; i < 20; ++i) {
            EXPECT_GE(vqscopeM_trigger_holdoff(c.called, 1e-6 * (i + 1), i + 1), 0);
            int lock_flag = 0;
            EXPECT_EQ(vqscopeM_lock_session(c.called, &lock_flag), 0);
            EXPECT_EQ(vqscopeM_unlock_session(c.called, &lock_flag), 0);
        }
        done.raise();
        holder.join();
        EXPECT_TRUE(waited) << "the calls on the other handle waited for the held lock";
    }
}

// ---- the session lock: nesting and misuse ----------------------------------------------------

using SessionLocks = vqtest::HardwareTest;

TEST_F(SessionLocks, NestedLocksBalanceAndTheFlagLocksOnce) {
    const int h = open(0x12000101);
    relax_exchange(h, "a call inside the lock only has to complete");
    int simulated = 0;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &simulated), 1);
    for (int handle : {h, simulated}) {
        SCOPED_TRACE(handle == h ? "hardware" : "simulated");
        // Nested without a flag: every lock needs its unlock, one more is refused.
        EXPECT_EQ(vqscopeM_lock_session(handle, nullptr), 0);
        EXPECT_EQ(vqscopeM_lock_session(handle, nullptr), 0);
        EXPECT_GE(vqscopeM_trigger_holdoff(handle, 1e-6, 2), 0) << "calls inside the thread's own lock";
        EXPECT_EQ(vqscopeM_unlock_session(handle, nullptr), 0);
        EXPECT_EQ(vqscopeM_unlock_session(handle, nullptr), 0);
        EXPECT_EQ(vqscopeM_unlock_session(handle, nullptr), VQSCOPE_ERROR_NOT_LOCKED);

        // With the caller's flag a second lock and a second unlock do nothing.
        int flag = 0;
        EXPECT_EQ(vqscopeM_lock_session(handle, &flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(vqscopeM_lock_session(handle, &flag), 0);
        EXPECT_EQ(vqscopeM_unlock_session(handle, &flag), 0);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(vqscopeM_unlock_session(handle, &flag), 0);
        EXPECT_EQ(vqscopeM_unlock_session(handle, nullptr), VQSCOPE_ERROR_NOT_LOCKED) << "the flag took one hold only";

        // Free again: another thread takes it and gives it back.
        Signal done;
        std::thread other([&] {
            EXPECT_EQ(vqscopeM_lock_session(handle, nullptr), 0);
            EXPECT_EQ(vqscopeM_unlock_session(handle, nullptr), 0);
            done.raise();
        });
        EXPECT_TRUE(done.wait()) << "the lock was left held";
        other.join();
    }
    // Every simulated handle is one session.
    EXPECT_EQ(vqscopeM_lock_session(3, nullptr), 0);
    EXPECT_EQ(vqscopeM_unlock_session(17, nullptr), 0);
}

TEST_F(SessionLocks, MisuseGetsAClearStatusAndChangesNothing) {
    const int h = open(0x12000101);
    // Unlocking a session another thread holds is refused, and that thread still holds it.
    Signal locked, tried;
    int holder_unlock = 99;
    std::thread holder([&] {
        EXPECT_EQ(vqscopeM_lock_session(h, nullptr), 0);
        locked.raise();
        tried.wait();
        holder_unlock = vqscopeM_unlock_session(h, nullptr);
    });
    ASSERT_TRUE(locked.wait());
    int flag = 1;
    EXPECT_EQ(vqscopeM_unlock_session(h, &flag), VQSCOPE_ERROR_NOT_LOCKED);
    EXPECT_EQ(flag, 1) << "left as it was";
    tried.raise();
    holder.join();
    EXPECT_EQ(holder_unlock, 0);

    // Handles that are not open.
    constexpr int kNeverOpened = 0x7fff0000;
    EXPECT_EQ(vqscopeM_lock_session(kNeverOpened, nullptr), VQSCOPE_ERROR_OPEN);
    EXPECT_EQ(vqscopeM_unlock_session(kNeverOpened, nullptr), VQSCOPE_ERROR_OPEN);
    flag = 0;
    EXPECT_EQ(vqscopeM_lock_session(kNeverOpened, &flag), VQSCOPE_ERROR_OPEN);
    EXPECT_EQ(flag, 0);

    // Closing while holding: the close gives back the thread's holds.
    EXPECT_EQ(vqscopeM_lock_session(h, nullptr), 0);
    EXPECT_EQ(vqscopeM_lock_session(h, nullptr), 0);
    EXPECT_EQ(vqscopeM_close(h), 0);
    EXPECT_EQ(vqscopeM_unlock_session(h, nullptr), VQSCOPE_ERROR_OPEN);
    EXPECT_EQ(vqscopeM_lock_session(h, nullptr), VQSCOPE_ERROR_OPEN);
    EXPECT_EQ(vqscopeM_single_trigger_holdoff(h, 1e-6), VQLINK_ERR_NO_INSTRUMENT) << "the usual status after a close";
    auto log = ops(h);
    ASSERT_EQ(log.size(), 1u) << "the misuse sent nothing; the close removed the instrument";
    EXPECT_EQ(log[0].kind, VQLINKCTL_REMOVE);
}

// ---- close and calls at once -----------------------------------------------------------------

using CloseUnderLoad = vqtest::HardwareTest;

TEST_F(CloseUnderLoad, CallsFinishWholeOrFindTheHandleClosed) {
    constexpr int kThreads = 6;
    constexpr double kUntouched = -42.0;
    const int h = open(0x12000101);
    ASSERT_EQ(vqlinkctl_set_answer(h, "TRIG:HOLD?", "1.5e-06"), 0);
    ASSERT_EQ(vqlinkctl_set_answer(h, "TRIG:ECO?", "7"), 0);
    std::atomic<int> calls_before{0}, wrong{0}, torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (bool counted = false;;) {
                double holdoff = kUntouched;
                int count = -1;
                const int status = vqscopeM_trigger_holdoff_query(h, &holdoff, &count);
                if (status < 0) {
                    if (status != VQLINK_ERR_NO_INSTRUMENT) ++wrong;
                    // The close waited for the aggregate, so it failed at its first step.
                    if (holdoff != kUntouched || count != -1) ++torn;
                    return;
                }
                if (holdoff != 1.5e-6 || count != 7) ++wrong;
                if (!counted) {
                    counted = true;
                    ++calls_before;
                }
            }
        });
    while (calls_before.load() < kThreads) std::this_thread::yield();
    EXPECT_EQ(vqscopeM_close(h), 0);
    for (auto &t : threads) t.join();  // each ends on the closed handle's status
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    auto log = ops(h);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, VQLINKCTL_REMOVE) << "nothing reached the instrument after its removal";
}

TEST_F(CloseUnderLoad, CloseWaitsForTheSessionsHolder) {
    const int h = open(0x12000101);
    ASSERT_EQ(vqlinkctl_set_answer(h, "TRIG:HOLD?", "2e-06"), 0);
    ASSERT_EQ(vqscopeM_lock_session(h, nullptr), 0);
    int closed = 99;
    std::thread closer([&] { closed = vqscopeM_close(h); });
    // Whatever the closer has reached, the holder's calls still find the handle open.
    for (int i = 0; i < 50; ++i) {
        double holdoff = 0;
        EXPECT_EQ(vqscopeM_single_trigger_holdoff_query(h, &holdoff), 0);
        EXPECT_EQ(holdoff, 2e-6);
    }
    EXPECT_EQ(vqscopeM_unlock_session(h, nullptr), 0);
    closer.join();
    EXPECT_EQ(closed, 0);
    auto log = ops(h);
    ASSERT_EQ(log.size(), 101u);
    EXPECT_EQ(log.back().kind, VQLINKCTL_REMOVE);
}

// ---- fork ------------------------------------------------------------------------------------

using Fork = vqtest::HardwareTest;

// A child forked while another thread holds the simulator's lock and a hardware session starts
// with no lock held: it opens instruments of its own and uses them.
TEST_F(Fork, TheChildInheritsNoHeldLock) {
    vqlinkctl_config config = vqlinkctl_default_config(0x12000101);
    ASSERT_EQ(vqlinkctl_register("PXI5::1::INSTR", &config), 0);
    ASSERT_EQ(vqlinkctl_register("PXI5::2::INSTR", &config), 0);
    int simulated = 0, hardware = 0;
    uint32_t model = 0;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &simulated), 1);
    ASSERT_EQ(vqscopeM_init("PXI5::1::INSTR", 0, 0, 2, &model, &hardware), 0);
    Signal locked, forked;
    std::thread holder([&] {
        EXPECT_EQ(vqscopeM_lock_session(simulated, nullptr), 0);
        EXPECT_EQ(vqscopeM_lock_session(hardware, nullptr), 0);
        locked.raise();
        forked.wait();
        EXPECT_EQ(vqscopeM_unlock_session(hardware, nullptr), 0);
        EXPECT_EQ(vqscopeM_unlock_session(simulated, nullptr), 0);
    });
    ASSERT_TRUE(locked.wait());
    const pid_t child = fork();
    if (child == 0) {
        // The exit code names the step that failed.
        int sim = 0, own = 0;
        double holdoff = 0;
        if (vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim) != 1) _exit(10);
        if (vqscopeM_single_trigger_holdoff(sim, 3e-6) != 0) _exit(11);
        if (vqscopeM_single_trigger_holdoff_query(sim, &holdoff) != 0 || holdoff != 3e-6) _exit(12);
        if (vqscopeM_lock_session(sim, nullptr) != 0 || vqscopeM_unlock_session(sim, nullptr) != 0) _exit(13);
        if (vqscopeM_init("PXI5::2::INSTR", 0, 0, 2, &model, &own) != 0) _exit(14);
        if (vqscopeM_trigger_holdoff(own, 1e-6, 3) < 0) _exit(15);
        if (vqscopeM_close(own) != 0) _exit(16);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    forked.raise();
    holder.join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
