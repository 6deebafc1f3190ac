// concurrency_test.cpp - several threads, each with its own instrument handle, drive the driver
// at once: settings, queries, chunked waveform reads and waveform loads with canned replies.
// Each thread's instrument answers with values of its own, so a reply, a block or a command
// that reaches the wrong thread shows as a wrong result. Run under ThreadSanitizer in CI
// (ctest -R Concurrency), where any shared state written without a lock is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

}  // namespace
