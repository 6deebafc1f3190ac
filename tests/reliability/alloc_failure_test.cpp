// alloc_failure_test.cpp - every working-buffer allocation of the waveform read and load fails
// in turn (the program links the driver's static archive with alloc_seam.cpp in place of the
// driver's allocation seam): the call returns -903, sends nothing more, leaves the caller's
// arrays as they were, holds no buffer afterwards, and a simulated channel keeps the record it
// held. LeakSanitizer watches the same runs in the sanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "reliability/alloc_seam.hpp"
#include "vqlink_control.h"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr double kUntouched = -12345.5;

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        vqlinkctl_reset();
        vqrel::alloc::fail_at = 0;
    }
    void TearDown() override {
        vqrel::alloc::fail_at = 0;
        vqlinkctl_reset();
    }

    // A stand-in instrument whose channel INP1 holds four 16-bit codes.
    int instrument() {
        vqlinkctl_config config = vqlinkctl_default_config(0x12000201);
        config.memory_size = 64u << 10;
        config.block_buffer_addr = 0x8000;
        EXPECT_EQ(vqlinkctl_register("PXI0::4::INSTR", &config), 0);
        uint32_t model = 0;
        int handle = 0;
        EXPECT_EQ(vqscopeM_init("PXI0::4::INSTR", 0, 0, 2, &model, &handle), 0);
        const int16_t codes[4] = {100, -100, 0, 50};
        vqlinkctl_memory_write(handle, 0x100, codes, sizeof codes);
        vqlinkctl_set_answer(handle, "TRAC:PRE? INP1", "1,4,1,1e-06,0,0.01,0");
        vqlinkctl_set_answer(handle, "TRAC:LOAD:INP1? 0,3e-06,4", "256");
        vqlinkctl_clear_log(handle);
        return handle;
    }

    static std::vector<std::string> sent(int handle) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < vqlinkctl_event_count(handle); ++i) {
            vqlinkctl_event e{};
            vqlinkctl_event_at(handle, i, &e);
            out.push_back(e.text ? e.text : "");
        }
        return out;
    }

    // Runs @p call once (after @p prepare) to count its allocations, then fails each of them
    // in turn; @p check looks at every failed run. Returns the count.
    static long each_allocation(const std::function<void()> &prepare, const std::function<int()> &call,
                                const std::function<void(long, int)> &check) {
        prepare();
        vqrel::alloc::calls = 0;
        int clean = call();
        long count = vqrel::alloc::calls;
        EXPECT_GE(clean, 0);
        for (long n = 1; n <= count; ++n) {
            prepare();
            vqrel::alloc::calls = 0;
            vqrel::alloc::fail_at = n;
            int status = call();
            vqrel::alloc::fail_at = 0;
            check(n, status);
        }
        return count;
    }
};

TEST_F(AllocationFailure, HardwareReadReportsIt) {
    int handle = 0;
    std::vector<double> volts(4, kUntouched), times(4, kUntouched);
    long count = each_allocation(
        [&] {
            vqlinkctl_reset();
            handle = instrument();
            std::fill(volts.begin(), volts.end(), kUntouched);
            std::fill(times.begin(), times.end(), kUntouched);
        },
        [&] { return vqscopeM_read_waveform(handle, 0, volts.data(), times.data(), 1); },
        [&](long n, int status) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_EQ(status, -903);
            // The format and the preamble were read; no record is asked for.
            auto ops = sent(handle);
            for (const auto &text : ops) EXPECT_EQ(text.find("TRAC:LOAD"), std::string::npos) << text;
            EXPECT_EQ(volts, std::vector<double>(4, kUntouched));
            EXPECT_EQ(times, std::vector<double>(4, kUntouched));
            EXPECT_EQ(vqrel::alloc::live, 0);
        });
    EXPECT_EQ(count, 1) << "the read works in one temporary record";
    // With memory again the same instrument reads normally.
    EXPECT_EQ(vqscopeM_read_waveform(handle, 0, volts.data(), times.data(), 1), 0);
    EXPECT_DOUBLE_EQ(volts[0], 1.0);
    EXPECT_DOUBLE_EQ(volts[1], -1.0);
    EXPECT_DOUBLE_EQ(times[3], 3e-6);
    EXPECT_EQ(vqrel::alloc::live, 0);
}

TEST_F(AllocationFailure, HardwareLoadReportsItBeforeSending) {
    int handle = 0;
    const double volts[4] = {0.5, -0.5, 0.25, 0};
    long count = each_allocation(
        [&] {
            vqlinkctl_reset();
            handle = instrument();
        },
        [&] { return vqscopeM_load_waveform(handle, 8, volts, 1, 4, 1, 1, 1e-6, 0, 0.01, 0); },
        [&](long n, int status) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_EQ(status, -903);
            EXPECT_TRUE(sent(handle).empty()) << sent(handle).front();
            EXPECT_EQ(vqrel::alloc::live, 0);
        });
    EXPECT_EQ(count, 1);
}

// A simulated channel that cannot get memory for a new record keeps the one it holds.
class SimulatedAllocationFailure : public AllocationFailure {
protected:
    void SetUp() override {
        AllocationFailure::SetUp();
        ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &handle_), 1);
        restore();
        before_ = read(8);
        ASSERT_EQ(before_.size(), 4u);
    }

    // REF1 holds four volts again.
    void restore() {
        const double volts[4] = {0.5, -0.5, 0.25, 0};
        ASSERT_EQ(vqscopeM_load_waveform(handle_, 8, volts, 1, 4, 1, 4, 1e-6, 0, 0.01, 0), 0);
    }

    std::vector<double> read(int channel) {
        int kind = 0, attribute = 0;
        uint32_t points = 0;
        double xi = 0, xo = 0, yi = 0, yo = 0;
        if (vqscopeM_read_waveform_preamble(handle_, channel, &kind, &points, &attribute, &xi, &xo, &yi, &yo) != 0)
            return {};
        std::vector<double> volts(points, kUntouched);
        if (points == 0 || vqscopeM_read_waveform(handle_, channel, volts.data(), nullptr, 4) != 0) return {};
        return volts;
    }

    void expect_kept(const std::function<int()> &call) {
        long count = each_allocation([&] { restore(); }, call, [&](long n, int status) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_EQ(status, -903);
            EXPECT_EQ(read(8), before_) << "the channel lost its record";
        });
        EXPECT_GE(count, 1);
    }

    int handle_ = -1;
    std::vector<double> before_;
};

TEST_F(SimulatedAllocationFailure, LoadKeepsTheRecord) {
    const double other[6] = {1, 2, 3, 4, 5, 6};
    expect_kept([&] { return vqscopeM_load_waveform(handle_, 8, other, 1, 6, 1, 4, 1e-6, 0, 0.01, 0); });
}

TEST_F(SimulatedAllocationFailure, UploadKeepsTheRecord) {
    const int16_t codes[6] = {1, 2, 3, 4, 5, 6};
    expect_kept([&] { return vqscopeM_upload_record(handle_, 8, codes, 1, 6, 1, 1, 1e-6, 0, 0.01, 0); });
}

TEST_F(SimulatedAllocationFailure, StoreKeepsTheDestination) {
    // REF1 receives the record of REF2; a failed copy leaves REF1 as it was.
    const double other[3] = {7, 8, 9};
    ASSERT_EQ(vqscopeM_load_waveform(handle_, 9, other, 1, 3, 1, 4, 1e-6, 0, 0.01, 0), 0);
    ASSERT_EQ(vqscopeM_reference_enable(handle_, 9, 1), 0);
    expect_kept([&] { return vqscopeM_store_reference_waveform(handle_, 8, 9); });
}

}  // namespace
