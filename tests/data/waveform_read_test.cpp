// The waveform read on hardware (format, preamble, download, conversion, time axis) and its
// routing to the simulated instrument.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/address_space_cap.hpp"
#include "support/standin.hpp"

namespace {

using vqtest::AddressSpaceCap;
using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12000201;
// Nonzero, so a download that ignored the replied address and read from the start of memory would
// not find the codes that place() wrote.
constexpr uint32_t kRecordAddress = 4096;

// A test scripts the instrument by queueing replies in the order the read consumes them: the
// preamble first, then the address of the record.
class ReadTest : public HardwareTest {
protected:
    void SetUp() override {
        HardwareTest::SetUp();
        h = open(kModel);
    }
    // Places 16-bit codes in the instrument memory where the download reply points.
    void place(const std::vector<int16_t> &codes) {
        // The count is in bytes, two for each code. A failed ASSERT leaves only this helper, and
        // the test that called it goes on.
        ASSERT_EQ(vqlinkctl_memory_write(h, kRecordAddress, codes.data(),
                                         static_cast<uint32_t>(codes.size() * 2)),
                  0);
    }
    int h = 0;
};

TEST_F(ReadTest, SelectsTheFormatReadsThePreambleDownloadsAndConverts) {
    place({-100, 0, 100});
    // The preamble gives 3 points, a time step of 2e-6 from 0, and a y step of 0.01 with origin
    // 0.5, so code -100 becomes -100 * 0.01 + 0.5 = -0.5. The window ends at the last point, 2 *
    // 2e-6 = 4e-6.
    replies(h, {"1,3,1,2e-06,0,0.01,0.5", std::to_string(kRecordAddress)});
    double volts[3] = {}, times[3] = {};
    EXPECT_EQ(vqscopeM_read_waveform(h, 0, volts, times, 1), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:FORM:DATA INT,16", "1:TRAC:PRE? INP1",
                                                            "0:FORM:DATA INT,16",
                                                            "1:TRAC:LOAD:INP1? 0,4e-06,3"}));
    EXPECT_DOUBLE_EQ(volts[0], -0.5);
    EXPECT_DOUBLE_EQ(volts[1], 0.5);
    EXPECT_DOUBLE_EQ(volts[2], 1.5);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_EQ(times[1], 2e-6);
    EXPECT_EQ(times[2], 2 * 2e-6);
    EXPECT_EQ(pending(h), 0u);
}

TEST_F(ReadTest, EachTypeSelectsItsTransferFormat) {
    const char *formats[] = {"INT,8", "INT,16", "INT,32", "REAL,32", "REAL,64"};
    for (uint32_t type = 0; type < 5; ++type) {
        SCOPED_TRACE(type);
        clear_log(h);
        const double sample = 0.25;
        const float single = 0.25f;
        // Types 3 and 4 find the exact value 0.25 in their own width. For the integer types the
        // same memory is just bits, which is why the value is checked from type 3 up.
        vqlinkctl_memory_write(h, kRecordAddress, type == 4 ? static_cast<const void *>(&sample) : &single,
                               type == 4 ? 8 : 4);
        replies(h, {"1,1,1,1e-06,0,1,0", std::to_string(kRecordAddress)});
        double volt = -1.0;
        EXPECT_EQ(vqscopeM_read_waveform(h, 3, &volt, nullptr, type), 0);
        const std::string f = std::string("0:FORM:DATA ") + formats[type];
        EXPECT_EQ(sent_with_flags(h),
                  (std::vector<std::string>{f, "1:TRAC:PRE? INP4", f, "1:TRAC:LOAD:INP4? 0,0,1"}));
        if (type >= 3) {
            EXPECT_EQ(volt, 0.25);
        }
    }
}

TEST_F(ReadTest, TimesComeFromEachPointsOwnIndex) {
    relax_exchange("the faults and results are checked, not every command sent");
    // A running sum of 0.1 drifts from i * 0.1 long before 3000 points.
    const uint32_t n = 3000;
    place(std::vector<int16_t>(n, 0));
    replies(h, {"1,3000,1,0.1,-0.1,1,0", std::to_string(kRecordAddress)});
    std::vector<double> times(n, -1.0);
    EXPECT_EQ(vqscopeM_read_waveform(h, 8, nullptr, times.data(), 1), 0);
    EXPECT_EQ(times[0], -0.1);
    EXPECT_EQ(times[1], 0.0);
    double sum = -0.1;
    bool sum_differs = false;
    for (uint32_t i = 0; i < n; ++i) {
        // The comparison is exact: a time must be the index times the step plus the offset, worked
        // out afresh for the point. The running sum beside it has to differ at least once, or the
        // test could not tell the two methods apart.
        EXPECT_EQ(times[i], static_cast<double>(i) * 0.1 + -0.1) << i;
        sum_differs |= times[i] != sum;
        sum += 0.1;
    }
    EXPECT_TRUE(sum_differs);
    // The window leaves out the offset of -0.1: it runs from 0 to 2999 * 0.1 = 299.9.
    EXPECT_EQ(sent(h)[3], "TRAC:LOAD:REF1? 0,299.9,3000");

    // The same for a record larger than the caches.
    const uint32_t large = (1u << 20) + 3;
    replies(h, {"1," + std::to_string(large) + ",1,3e-07,-0.001,1,0", std::to_string(kRecordAddress)});
    std::vector<double> long_times(large, -1.0);
    EXPECT_EQ(vqscopeM_read_waveform(h, 8, nullptr, long_times.data(), 0), 0);
    size_t wrong = 0;
    for (uint32_t i = 0; i < large; ++i) wrong += long_times[i] != static_cast<double>(i) * 3e-7 + -0.001;
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ReadTest, CalcRecordsAskRevisionAndDisplayFormatLast) {
    place({-32768, 0});
    replies(h, {"272,2,1,1e-06,0,0.001,7", std::to_string(kRecordAddress), "MLIN"});
    double volts[2] = {};
    EXPECT_EQ(vqscopeM_read_waveform(h, 4, volts, nullptr, 1), 0);
    // Code -32768 gives 0 and code 0 gives 32768 * 0.001 = 32.768, so with the MLIN reply the
    // codes are counted from -32768 and the preamble's origin of 7 has no effect.
    EXPECT_EQ(volts[0], 0.0);
    EXPECT_DOUBLE_EQ(volts[1], 32.768);
    const auto all = ops(h);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 3].kind, VQLINKCTL_REVISION);
    EXPECT_EQ(all[all.size() - 2].text, "CALC1:FORM?");
}

TEST_F(ReadTest, AnEmptyRecordTransfersNothingAndWritesNothing) {
    replies(h, {"1,0,1,1e-06,0,1,0"});
    double volts[1] = {-3.0}, times[1] = {-3.0};
    EXPECT_EQ(vqscopeM_read_waveform(h, 0, volts, times, 2), 0);
    // The second format command comes from the download of zero points, which stops there; no
    // address reply is queued because no load query is sent.
    EXPECT_EQ(sent(h), (std::vector<std::string>{"FORM:DATA INT,32", "TRAC:PRE? INP1", "FORM:DATA INT,32"}));
    EXPECT_EQ(volts[0], -3.0);
    EXPECT_EQ(times[0], -3.0);
}

TEST_F(ReadTest, WithoutArraysTheWholeTransferStillRuns) {
    place({1, 2});
    replies(h, {"1,2,1,1e-06,0,1,0", std::to_string(kRecordAddress)});
    EXPECT_EQ(vqscopeM_read_waveform(h, 0, nullptr, nullptr, 1), 0);
    int block_reads = 0;
    for (const auto &op : ops(h)) block_reads += op.kind == VQLINKCTL_BLKIN;
    EXPECT_EQ(block_reads, 1);
}

TEST_F(ReadTest, FailuresReturnTheirStatusAndLeaveTheArraysAlone) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *name;
        uint32_t type;
        int channel;
        const char *fail_on;  // send text that fails with -5, or null
        int status;
        size_t sends;
    };
    // The last column counts the sends up to the failure. A bad type is refused first; a bad
    // channel is found after the format command has gone; a failed download query is the fourth
    // send, after format, preamble and format again.
    const Case cases[] = {
        {"type above 4", 5, 0, nullptr, VQSCOPE_ERROR_OUT_OF_RANGE, 0},
        {"channel outside 0-11", 1, 12, nullptr, VQSCOPE_ERROR_OUT_OF_RANGE, 1},
        {"format selection", 1, 0, "FORM:DATA", -5, 1},
        {"preamble query", 1, 0, "TRAC:PRE?", -5, 2},
        {"download query", 1, 0, "TRAC:LOAD", -5, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log(h);
        vqlinkctl_fail_matching(h, c.fail_on, -5);
        replies(h, {"1,2,1,1e-06,0,1,0"});
        double volts[2] = {-3.0, -3.0}, times[2] = {-3.0, -3.0};
        EXPECT_EQ(vqscopeM_read_waveform(h, c.channel, volts, times, c.type), c.status);
        EXPECT_EQ(sent(h).size(), c.sends);
        EXPECT_EQ(volts[0], -3.0);
        EXPECT_EQ(times[1], -3.0);
        // Cases that stop before the preamble is read leave its reply queued, and the next case
        // would take it as its own. Each pass sends a dummy query and receives one reply.
        while (pending(h) != 0) {  // drop an unread reply
            int ignored;
            vqlink_send(h, 1, "X?");
            vqlink_receive(h, 1, "%d", &ignored);
        }
        vqlinkctl_fail_matching(h, nullptr, 0);
    }
    // A block read that fails is returned as well.
    clear_log(h);
    replies(h, {"1,2,1,1e-06,0,1,0", "4194300"});  // past the end of the instrument memory
    double volts[2] = {-3.0, -3.0};
    EXPECT_EQ(vqscopeM_read_waveform(h, 0, volts, nullptr, 4), VQLINK_ERR_ADDRESS);
    EXPECT_EQ(volts[0], -3.0);
}

TEST_F(ReadTest, ARecordThatCannotBeAllocatedGives903AndSendsNothingMore) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator does not return null";
#endif
    replies(h, {"1,4294967295,1,1e-06,0,1,0"});
    double volts[1] = {-3.0};
    {
        AddressSpaceCap cap;
        ASSERT_TRUE(cap.ok());
        EXPECT_EQ(vqscopeM_read_waveform(h, 0, volts, nullptr, 4), VQSCOPE_ERROR_NO_MEMORY);
    }
    // The preamble's count of 4,294,967,295 points of 8 bytes needs about 32 GiB. The allocation
    // fails before the download starts, so the second format command is absent from the log.
    EXPECT_EQ(sent(h), (std::vector<std::string>{"FORM:DATA REAL,64", "TRAC:PRE? INP1"}));
    EXPECT_EQ(volts[0], -3.0);
}

TEST_F(SimTest, ReadGoesToTheSimulatorWithoutChecks) {
    int h = open();
    double volts[2] = {-3.0, -3.0};
    EXPECT_EQ(vqscopeM_read_waveform(h, 0, volts, nullptr, 1), -1);  // nothing loaded yet
    EXPECT_EQ(vqscopeM_read_waveform(h, 12, volts, nullptr, 1), 1);  // refused by the twin
    const double loaded[2] = {0.5, -0.5};
    ASSERT_EQ(vqscopeM_load_waveform(h, 9, loaded, 1, 2, 1, 4, 1e-3, 0, 1, 0), 0);
    EXPECT_EQ(vqscopeM_read_waveform(h, 9, volts, nullptr, 77), 0);  // the type is not used
    // A y step of 1 and an origin of 0 bring the loaded values back unchanged, and 0.5 is exact in
    // binary, so plain equality holds.
    EXPECT_EQ(volts[0], 0.5);
    EXPECT_EQ(volts[1], -0.5);
}

}  // namespace
