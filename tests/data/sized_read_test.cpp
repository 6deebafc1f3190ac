// The sized reads: a record or error queue longer than the caller's arrays is reported with its
// length and nothing else written, on hardware through the stand-in and on the simulator,
// including a record that grew after the caller sized its arrays from the preamble.
#include <cstdint>
#include <string>
#include <vector>

#include "support/address_space_cap.hpp"
#include "support/standin.hpp"

namespace {

using vqtest::AddressSpaceCap;
using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12000201;
constexpr uint32_t kRecordAddress = 4096;
constexpr double kUnset = -3.0;  // what the caller's arrays hold before the call

// A preamble reply of @p points 16-bit codes, 2 us apart, 0.01 V per code from 0.5 V.
std::string preamble(uint32_t points) { return "1," + std::to_string(points) + ",1,2e-06,0,0.01,0.5"; }

// Opens one instrument per test and fills its memory with eight 16-bit codes. Tests then queue a
// preamble that claims some length and, where the read should go ahead, the address of the codes.
// A fitting record must not be longer than eight points.
class SizedReadTest : public HardwareTest {
protected:
    void SetUp() override {
        HardwareTest::SetUp();
        h = open(kModel);
        // The codes rise by 100 from -100, so with the scaling in preamble() point i is 0.5 + 0.01
        // * (-100 + 100 * i): -0.5, 0.5, 1.5 and so on. A skipped or repeated point shows as a
        // shift.
        const std::vector<int16_t> codes = {-100, 0, 100, 200, 300, 400, 500, 600};
        ASSERT_EQ(vqlinkctl_memory_write(h, kRecordAddress, codes.data(), static_cast<uint32_t>(codes.size() * 2)), 0);
    }
    int h = 0;
};

// The preamble decides everything: its length is always reported, and the samples are fetched only
// if that length is within the capacity. Equal length counts as fitting. An empty record succeeds
// without a load query.
TEST_F(SizedReadTest, ARecordIsReadOnlyWhenTheArraysHoldIt) {
    struct Case {
        const char *name;
        uint32_t record;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"longer than the arrays", 5, 4},
        {"as long as the arrays", 4, 4},
        {"shorter than the arrays", 3, 6},
        {"empty", 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log(h);
        const bool fits = c.record <= c.capacity;
        replies(h, {preamble(c.record)});
        // The address is queued only when the load query will be sent; otherwise the reply would
        // be left over with nothing to read it.
        if (fits && c.record != 0) reply(h, std::to_string(kRecordAddress));
        // One element more than the capacity passed to the call, so a write just past the end
        // lands in a checked element instead of foreign memory.
        std::vector<double> volts(c.capacity + 1, kUnset), times(c.capacity + 1, kUnset);
        uint32_t points = 99;
        const int status = vqscopeM_read_waveform_sized(h, 0, volts.data(), times.data(), 1, c.capacity, &points);
        EXPECT_EQ(points, c.record);
        // Selecting the format and asking for the preamble happen in every case, even when the
        // record is then refused. The format is sent a second time once the record fits, also when
        // it is empty.
        std::vector<std::string> expected = {"0:FORM:DATA INT,16", "1:TRAC:PRE? INP1"};
        if (fits) expected.push_back("0:FORM:DATA INT,16");
        // The load query names the time of the first and last point and the count. Four points 2
        // us apart end at 2 * 3 = 6 us, giving "0,6e-06,4". Skipping zero also keeps the unsigned
        // record - 1 from wrapping.
        if (fits && c.record != 0)
            expected.push_back("1:TRAC:LOAD:INP1? 0," + std::to_string(2 * (c.record - 1)) + "e-06," +
                               std::to_string(c.record));
        EXPECT_EQ(sent_with_flags(h), expected);
        if (!fits) {
            EXPECT_EQ(status, VQSCOPE_ERROR_CAPACITY);
            for (uint32_t i = 0; i <= c.capacity; ++i) {
                EXPECT_EQ(volts[i], kUnset) << i;
                EXPECT_EQ(times[i], kUnset) << i;
            }
            continue;
        }
        EXPECT_EQ(status, 0);
        for (uint32_t i = 0; i < c.record; ++i) {
            EXPECT_DOUBLE_EQ(volts[i], 0.5 + 0.01 * (-100.0 + 100.0 * i)) << i;
            EXPECT_EQ(times[i], static_cast<double>(i) * 2e-6) << i;
        }
        // Starts at the record's length, not at the capacity, so the unused part of a larger array
        // must stay untouched as well as the guard element.
        for (uint32_t i = c.record; i <= c.capacity; ++i) {
            EXPECT_EQ(volts[i], kUnset) << "written past the record at " << i;
            EXPECT_EQ(times[i], kUnset) << "written past the record at " << i;
        }
    }
}

// The pattern of every caller that sizes its arrays: the preamble, then the read. Between the
// two the record grows; the read reports the new length, the caller grows and asks again.
TEST_F(SizedReadTest, ARecordThatGrewAfterThePreambleIsReportedThenReadAfterGrowing) {
    replies(h, {preamble(3)});
    int kind = 0, attribute = 0;
    uint32_t points = 0;
    double xi = 0, xo = 0, yi = 0, yo = 0;
    ASSERT_EQ(vqscopeM_read_waveform_preamble(h, 2, &kind, &points, &attribute, &xi, &xo, &yi, &yo), 0);
    ASSERT_EQ(points, 3u);
    std::vector<double> volts(points, kUnset);

    replies(h, {preamble(7)});  // a new acquisition, longer
    uint32_t length = 0;
    // The capacity is still the old length of 3 while the new preamble says 7. The caller gets the
    // length it needs and no partial data; a null times pointer just means that no time axis is
    // wanted.
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 2, volts.data(), nullptr, 1, points, &length), VQSCOPE_ERROR_CAPACITY);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(volts, std::vector<double>(3, kUnset));

    volts.assign(length, kUnset);
    // A retry starts from the beginning, so the preamble has to be queued again along with the
    // address.
    replies(h, {preamble(7), std::to_string(kRecordAddress)});
    // length serves as both capacity and output. This works because the capacity is passed by
    // value, before the call writes the new length.
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 2, volts.data(), nullptr, 1, length, &length), 0);
    EXPECT_EQ(length, 7u);
    EXPECT_DOUBLE_EQ(volts[6], 0.5 + 0.01 * 500);
    // The log was not cleared, so it lists all three calls. The plain preamble read sends no
    // format command, and seven points end at 6 * 2 us = 1.2e-05.
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRAC:PRE? INP3", "FORM:DATA INT,16", "TRAC:PRE? INP3",
                                                 "FORM:DATA INT,16", "TRAC:PRE? INP3", "FORM:DATA INT,16",
                                                 "TRAC:LOAD:INP3? 0,1.2e-05,7"}));
}

// A preamble of 4294967295 points would need 8 GiB of raw record; the caller's capacity
// decides, so nothing is allocated (the address space is capped to show it: an attempt would
// end in -903 instead).
TEST_F(SizedReadTest, AHugePreambleAllocatesNothing) {
    // The largest uint32_t. Doubled to bytes in 32 bits it would wrap to 4294967294, so the size
    // check has to compare points, before any such product is formed.
    replies(h, {preamble(4294967295u)});
    double volts[16];
    uint32_t points = 0;
    {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The inner block limits the cap to this one call; the checks that follow build strings
        // and vectors and run outside it.
        AddressSpaceCap cap;  // the sanitizers' allocators would not return null under it
        ASSERT_TRUE(cap.ok());
#endif
        EXPECT_EQ(vqscopeM_read_waveform_sized(h, 0, volts, nullptr, 1, 16, &points), VQSCOPE_ERROR_CAPACITY);
    }
    EXPECT_EQ(points, 4294967295u);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"FORM:DATA INT,16", "TRAC:PRE? INP1"}));
}

TEST_F(SizedReadTest, CapacityZeroWithoutArraysAsksForTheLengthAlone) {
    replies(h, {preamble(6)});
    uint32_t points = 0;
    // With capacity 0 both arrays may be null. The error status is the expected answer here, and
    // the length comes with it at the cost of two sends and no sample transfer.
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 0, nullptr, nullptr, 1, 0, &points), VQSCOPE_ERROR_CAPACITY);
    EXPECT_EQ(points, 6u);
    EXPECT_EQ(sent(h).size(), 2u);
}

TEST_F(SizedReadTest, RefusalsAndFailuresLeaveEveryOutputAlone) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *name;
        uint32_t type;
        int channel;
        const char *fail_on;  // send text that fails with -5, or null
        int status;
        size_t sends;
    };
    // The send counts show the order of the checks. A bad type is refused before any I/O, but a
    // bad channel only after the format command has gone out, so that refusal can leave the
    // instrument's format changed. A failed send is still counted in the log.
    const Case cases[] = {
        {"type above 4", 5, 0, nullptr, VQSCOPE_ERROR_OUT_OF_RANGE, 0},
        {"channel outside 0-11", 1, 12, nullptr, VQSCOPE_ERROR_OUT_OF_RANGE, 1},
        {"format selection", 1, 0, "FORM:DATA", -5, 1},
        {"preamble query", 1, 0, "TRAC:PRE?", -5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log(h);
        vqlinkctl_fail_matching(h, c.fail_on, -5);
        double volts[2] = {kUnset, kUnset};
        uint32_t points = 99;
        EXPECT_EQ(vqscopeM_read_waveform_sized(h, c.channel, volts, nullptr, c.type, 2, &points), c.status);
        EXPECT_EQ(sent(h).size(), c.sends);
        EXPECT_EQ(points, 99u);
        EXPECT_EQ(volts[0], kUnset);
        // A matching fault stays armed until it is replaced, so it is cleared here before the next
        // case and before the call after the loop.
        vqlinkctl_fail_matching(h, nullptr, 0);
    }
    clear_log(h);
    double volts[2] = {kUnset, kUnset};
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 0, volts, nullptr, 1, 2, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(sent(h).empty()) << "a null length is refused before any I/O";
}

// The same contract on the simulator. Records get there through load() instead of queued replies,
// so nothing here has to be prepared per query.
class SizedSimTest : public SimTest {
protected:
    void SetUp() override { h = open(); }
    // Stores n samples of 0.25 * i, 1e-3 apart. Multiples of 0.25 are exact in binary, so the
    // tests may compare the volts with plain equality.
    void load(int channel, uint32_t n) {
        std::vector<double> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = 0.25 * i;
        ASSERT_EQ(vqscopeM_load_waveform(h, channel, v.data(), 1, n, 1, 4, 1e-3, 0, 1, 0), 0);
    }
    int h = 0;
};

TEST_F(SizedSimTest, ARecordIsReadOnlyWhenTheArraysHoldIt) {
    struct Case {
        const char *name;
        uint32_t record;
        uint32_t capacity;
        int status;
    };
    const Case cases[] = {
        {"longer than the arrays", 5, 4, VQSCOPE_ERROR_CAPACITY},
        {"as long as the arrays", 4, 4, 0},
        {"shorter than the arrays", 3, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(8, c.record);
        std::vector<double> volts(c.capacity + 1, kUnset), times(c.capacity + 1, kUnset);
        uint32_t points = 99;
        EXPECT_EQ(vqscopeM_read_waveform_sized(h, 8, volts.data(), times.data(), 4, c.capacity, &points), c.status);
        EXPECT_EQ(points, c.record);
        // A refused read must write nothing at all, so on failure every element is expected to be
        // unset, not just those past the capacity.
        const uint32_t written = c.status == 0 ? c.record : 0;
        // Repeated addition of 1e-3 can differ in the last bits from i * 1e-3. The test adds in
        // the same way so that it can compare exactly; the hardware test multiplies instead.
        double t = 0.0;  // the simulator's axis is a running sum
        for (uint32_t i = 0; i <= c.capacity; ++i, t += 1e-3) {
            EXPECT_EQ(volts[i], i < written ? 0.25 * i : kUnset) << i;
            EXPECT_EQ(times[i], i < written ? t : kUnset) << i;
        }
    }
}

TEST_F(SizedSimTest, ARecordThatGrewAfterThePreambleIsReported) {
    load(9, 3);
    int kind = 0, attribute = 0;
    uint32_t points = 0;
    double xi = 0, xo = 0, yi = 0, yo = 0;
    ASSERT_EQ(vqscopeM_read_waveform_preamble(h, 9, &kind, &points, &attribute, &xi, &xo, &yi, &yo), 0);
    std::vector<double> volts(points, kUnset);
    // Replaces the 3-point record after the arrays were sized. The read must go by the record's
    // present length, not by what the earlier preamble said.
    load(9, 2000);
    uint32_t length = 0;
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 9, volts.data(), nullptr, 4, points, &length), VQSCOPE_ERROR_CAPACITY);
    EXPECT_EQ(length, 2000u);
    EXPECT_EQ(volts, std::vector<double>(3, kUnset));
}

TEST_F(SizedSimTest, TheSimulatorsOwnAnswersComeFirstWithTheLengthUntouched) {
    double volts[2] = {kUnset, kUnset};
    uint32_t points = 99;
    // Capacity 0 would normally give the capacity error, but with no waveform the simulator's -1
    // wins. Callers that ask for the length this way must expect other statuses, and on those
    // points is not written.
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 0, volts, nullptr, 4, 0, &points), -1) << "no waveform yet";
    // On the simulator a bad channel gives 1 here, unlike the preamble read and the hardware path,
    // which return VQSCOPE_ERROR_OUT_OF_RANGE.
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 12, volts, nullptr, 4, 2, &points), 1) << "outside 0-11";
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, -1, volts, nullptr, 4, 2, &points), 1) << "outside 0-11";
    EXPECT_EQ(points, 99u);
    EXPECT_EQ(volts[0], kUnset);
    EXPECT_EQ(vqscopeM_read_waveform_sized(h, 8, volts, nullptr, 4, 2, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
}

// ---- the error queue ----

TEST_F(HardwareTest, ErrorsSizedReadsTheQueueOnlyWhenTheArrayHoldsIt) {
    const int h = open(0x12000101);
    struct Case {
        const char *name;
        const char *count;
        int capacity;
        int status;
        int read;  // codes asked for
    };
    // The count is compared with the capacity before any entry is read. Reading takes an entry out
    // of the queue, so a refused call leaves the queue whole for a retry with a larger array. A
    // negative count is treated as an empty queue.
    const Case cases[] = {
        {"longer than the array", "3", 2, VQSCOPE_ERROR_CAPACITY, 0},
        {"as long as the array", "3", 3, 0, 3},
        {"shorter than the array", "3", 5, 0, 3},
        {"a count far past any array", "2147483647", 4, VQSCOPE_ERROR_CAPACITY, 0},
        {"empty", "0", 4, 0, 0},
        {"a negative count", "-2", 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log(h);
        reply(h, c.count);
        // The second entry carries text after its number; only -222 may end up in the array.
        const char *entries[] = {"-100", "-222,\"Data out of range\"", "-350"};
        for (int i = 0; i < c.read; ++i) reply(h, entries[i]);
        // The extra element catches a write past the capacity, and 7 marks a code that was not
        // written.
        std::vector<int> codes(static_cast<std::size_t>(c.capacity) + 1, 7);
        int count = -99;
        EXPECT_EQ(vqscopeM_errors_sized(h, c.capacity, &count, codes.data()), c.status);
        std::vector<std::string> expected = {"1:SYST:ERR:COUN?"};
        expected.insert(expected.end(), static_cast<std::size_t>(c.read), "1:SYST:ERR?");
        EXPECT_EQ(sent_with_flags(h), expected);
        // The count is reported on refusal too, as the size the caller needs. A reply of "-2" is
        // reported as 0, so count never goes below zero.
        EXPECT_EQ(count, std::max(0, std::stoi(c.count)));
        const int want[] = {-100, -222, -350};
        for (int i = 0; i <= c.capacity; ++i) EXPECT_EQ(codes[static_cast<std::size_t>(i)], i < c.read ? want[i] : 7) << i;
    }
}

TEST_F(HardwareTest, ErrorsSizedStopsAtTheFirstFailureKeepingWhatLeftTheQueue) {
    const int h = open(0x12000101);
    replies(h, {"3", "-100"});
    // The count takes operations 1 and 2, the first code 3 and 4, which makes the fifth the send
    // for the second code.
    vqlinkctl_fail_nth(h, 5, -69);  // the second code's send
    int count = -99, codes[3] = {7, 7, 7};
    EXPECT_EQ(vqscopeM_errors_sized(h, 3, &count, codes), -69);
    EXPECT_EQ(sent_with_flags(h).size(), 3u) << "no third code is asked for";
    // After a failure count holds the queue's length, not the number of codes stored: here it is 3
    // with only codes[0] valid. That code has already left the queue and could not be read again,
    // so it is kept.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(codes[0], -100);
    EXPECT_EQ(codes[1], 7);

    clear_log(h);
    // Fails the count query itself. With no length known, count must stay as it was, and no code
    // may be asked for.
    vqlinkctl_fail_matching(h, "COUN", -68);
    count = -99;
    EXPECT_EQ(vqscopeM_errors_sized(h, 3, &count, codes), -68);
    EXPECT_EQ(count, -99);
    EXPECT_EQ(sent_with_flags(h).size(), 1u);
}

TEST_F(HardwareTest, ErrorsSizedRefusesWhatItCannotWriteBeforeAnyIo) {
    const int h = open(0x12000101);
    int count = -99, codes[1] = {7};
    // Three refusals before any I/O: no place for the count, a negative capacity, and a capacity
    // of 1 with no array behind it. A null array is accepted only with capacity 0.
    EXPECT_EQ(vqscopeM_errors_sized(h, 1, nullptr, codes), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_errors_sized(h, -1, &count, codes), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_errors_sized(h, 1, &count, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(sent(h).empty());
    EXPECT_EQ(count, -99);
    // Capacity 0 with no array asks for the count alone.
    reply(h, "2");
    EXPECT_EQ(vqscopeM_errors_sized(h, 0, &count, nullptr), VQSCOPE_ERROR_CAPACITY);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sent(h), std::vector<std::string>{"SYST:ERR:COUN?"});
}

TEST_F(SimTest, ErrorsSizedOnTheSimulatorFindsAnEmptyQueue) {
    const int h = open();
    int count = -99, codes[1] = {7};
    // An empty queue is a success: count is set to 0 and the array is not written.
    EXPECT_EQ(vqscopeM_errors_sized(h, 1, &count, codes), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(codes[0], 7);
}

}  // namespace
