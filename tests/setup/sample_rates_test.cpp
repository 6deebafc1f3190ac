// The exported sample-rate ladders, stepping along them, the timebase step, and the
// interleaving rules, on emulated hardware.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

class SampleRateTest : public vqtest::HardwareTest {
protected:
    // Opens @p model with an acquisition type reply and a four-input identification; inputs
    // 1 to 4 answer their enable state from @p enabled.
    int open_with(uint32_t model, const char *type_reply, const char *enabled = "1010",
                  const char *idn = "VQAR,VQ5822,PXI") {
        int h = open(model);
        vqlinkctl_set_answer(h, "AVER?;AVER:TYPE?", type_reply);
        vqlinkctl_set_answer(h, "*IDN?", idn);
        for (int i = 0; i < 4; ++i) {
            std::string query = "INP" + std::to_string(i + 1) + "?";
            vqlinkctl_set_answer(h, query.c_str(), enabled[i] == '1' ? "1" : "0");
        }
        return h;
    }

    // The setting commands (flag 0) sent on @p h, in order.
    std::vector<std::string> settings(int h) {
        std::vector<std::string> out;
        for (const std::string &s : sent_with_flags(h))
            if (s.rfind("0:", 0) == 0) out.push_back(s.substr(2));
        return out;
    }
};

// ---- the exported tables -------------------------------------------------------------

struct Expected {
    const char *name;
    const vqscope_sample_rate_entry *table;
    std::size_t size;
    std::vector<double> rates;
    std::size_t class0;       // entries 0 .. class0-1 are class 0
    bool has_interleaved;     // one class-1 entry follows, and the last entry is class 3
};

template <std::size_t N>
std::size_t length_of(const vqscope_sample_rate_entry (&)[N]) {
    return N;
}

TEST(SampleRateTables, EntriesArePackedTwelveBytesClassThenRate) {
    EXPECT_EQ(sizeof(vqscope_sample_rate_entry), 12u);
    EXPECT_EQ(offsetof(vqscope_sample_rate_entry, rate_class), 0u);
    EXPECT_EQ(offsetof(vqscope_sample_rate_entry, rate), 4u);
    // Adjacent entries without gaps: the second class starts 12 bytes after the first.
    const unsigned char *base = reinterpret_cast<const unsigned char *>(vq5820_sample_rates);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&vq5820_sample_rates[1]) - base, 12);
}

TEST(SampleRateTables, ContentsSizesAndClassesAreExact) {
    const Expected tables[] = {
        {"vq7310", vq7310_sample_rates, 22,
         {50000, 100000, 200000, 500000, 1e6, 2e6, 5e6, 1e7, 2e7, 5e7, 1e8, 2e8, 5e8, 1e9, 2e9, 4e9, 8e9, 2e10,
          4e10, 1e11, 2e11, 4e11},
         15, true},
        {"vq7320", vq7320_sample_rates, 31,
         {10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1e6, 2.5e6,
          5e6, 1e7, 2.5e7, 5e7, 1e8, 2.5e8, 5e8, 1e9, 2.5e9, 5e9, 1e10, 2.5e10, 5e10, 1e11},
         25, false},
        {"vq5820", vq5820_sample_rates, 34,
         {20000, 25000, 40000, 50000, 100000, 200000, 250000, 400000, 500000, 1e6, 2e6, 2.5e6, 4e6, 5e6, 1e7,
          2e7, 2.5e7, 4e7, 5e7, 1e8, 2e8, 2.5e8, 4e8, 5e8, 1e9, 2e9, 4e9, 5e9, 1e10, 2e10, 2.5e10, 4e10, 5e10,
          1e11},
         24, true},
        {"vq5830", vq5830_sample_rates, 33,
         {20000, 25000, 40000, 50000, 100000, 200000, 250000, 400000, 500000, 1e6, 2e6, 2.5e6, 4e6, 5e6, 1e7,
          2e7, 2.5e7, 4e7, 5e7, 1e8, 2e8, 2.5e8, 5e8, 1e9, 2e9, 2.5e9, 4e9, 5e9, 1e10, 2e10, 2.5e10, 4e10, 5e10},
         22, true},
        {"vq5840", vq5840_sample_rates, 31,
         {20000, 25000, 40000, 50000, 100000, 200000, 250000, 400000, 500000, 1e6, 2e6, 2.5e6, 4e6, 5e6, 1e7,
          2e7, 2.5e7, 4e7, 5e7, 1e8, 2e8, 4e8, 8e8, 1.6e9, 2.4e9, 4e9, 8e9, 1.6e10, 2e10, 4e10, 8e10},
         22, true},
        {"vq5110", vq5110_sample_rates, 22,
         {10000, 20000, 50000, 100000, 200000, 500000, 1e6, 2e6, 5e6, 1e7, 2e7, 5e7, 1e8, 2e8, 5e8, 1e9, 2e9,
          5e9, 1e10, 2e10, 5e10, 1e11},
         15, true},
    };
    EXPECT_EQ(length_of(vq7310_sample_rates), 22u);
    EXPECT_EQ(length_of(vq7320_sample_rates), 31u);
    EXPECT_EQ(length_of(vq5820_sample_rates), 34u);
    EXPECT_EQ(length_of(vq5830_sample_rates), 33u);
    EXPECT_EQ(length_of(vq5840_sample_rates), 31u);
    EXPECT_EQ(length_of(vq5110_sample_rates), 22u);
    for (const Expected &t : tables) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.rates.size(), t.size);  // the expectation itself is complete
        for (std::size_t i = 0; i < t.size; ++i) {
            const double rate = t.table[i].rate;  // by value: the packed field is not aligned
            const int rate_class = t.table[i].rate_class;
            EXPECT_EQ(rate, t.rates[i]) << "entry " << i;
            int expected_class = 0;
            if (i >= t.class0) expected_class = 2;
            if (t.has_interleaved && i == t.class0) expected_class = 1;
            if (t.has_interleaved && i + 1 == t.size) expected_class = 3;
            EXPECT_EQ(rate_class, expected_class) << "entry " << i;
        }
        if (t.has_interleaved) {  // the interleaved rate is exactly twice the plain maximum
            const double interleaved = t.table[t.class0].rate, plain = t.table[t.class0 - 1].rate;
            EXPECT_EQ(interleaved, 2 * plain);
        }
    }
}

// ---- next sample rate ----------------------------------------------------------------

struct StepCase {
    uint32_t model;
    const char *type_reply;
    double current;
    int step;
    double next;
    int status;
};

TEST_F(SampleRateTest, NextSampleRateStepsAlongEachModelsLadder) {
    relax_exchange("the faults and results are checked, not every command sent");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StepCase cases[] = {
        // vq5820 ladder: up, down, snapping, the midpoint to the lower entry, window bounds.
        {0x12000201, "0;SCAL", 1e6, 1, 2e6, 0},
        {0x12000201, "0;SCAL", 1e6, -1, 5e5, 0},
        {0x12000201, "0;SCAL", 1.4e6, 0, 1e6, 0},
        {0x12000201, "0;SCAL", 1.5e6, 0, 1e6, 0},
        {0x12000201, "0;SCAL", 1.6e6, 0, 2e6, 0},
        {0x12000201, "0;SCAL", 1.2e6, 0, 1e6, 0},
        {0x12000201, "0;SCAL", 1e6, 3, 4e6, 0},  // 2e6, 2.5e6, 4e6
        {0x12000201, "0;SCAL", 1e6, -9, 20000, 0},
        {0x12000201, "0;SCAL", 1e4, 0, 20000, 0},  // the first window starts at half the first rate
        {0x12000201, "0;SCAL", 1.2e4, -1, 1.2e4, 0},  // below the bottom: unchanged, not snapped
        {0x12000201, "0;SCAL", 1e11, 1, 1e11, 0},
        {0x12000201, "0;SCAL", 9e10, 1, 9e10, 0},
        {0x12000201, "0;SCAL", 1.5e11, 0, 1e11, 0},  // the last window ends at 1.5 times the top
        {0x12000201, "0;SCAL", 1e6, 100, 1e6, 0},
        {0x12000201, "0;SCAL", 1e6, INT_MAX, 1e6, 0},
        {0x12000201, "0;SCAL", 1e6, INT_MIN, 1e6, 0},
        {0x12010201, "0;SCAL", 5e8, 1, 1e9, 0},
        {0x12020201, "0;SCAL", 2.5e10, -1, 2e10, 0},
        // Outside every window: unchanged and status 1.
        {0x12000201, "0;SCAL", 9e3, 1, 9e3, 1},
        {0x12000201, "0;SCAL", 1.6e11, -1, 1.6e11, 1},
        {0x12000201, "0;SCAL", -1e6, 1, -1e6, 1},
        {0x12000201, "0;SCAL", 0.0, 1, 0.0, 1},
        // Peak detect and high resolution step at ten times the rate; averaging off is type 0.
        {0x12000201, "1;PDET", 1e6, 1, 2e6, 0},
        {0x12000201, "1;PDET", 2e4, -1, 1e4, 0},  // 2e5 down to 1e5, a tenth of it
        {0x12000201, "0;PDET", 2e4, -1, 2e4, 0},
        {0x12000201, "1;HRES", 1e10, 1, 1e10, 0},  // 1e11 is the top
        {0x12000201, "0;SCAL", 1e10, 1, 2e10, 0},
        {0x12000201, "1;HRES", 5e3, 0, 5e3, 0},    // inside the ladder at ten times
        {0x12000201, "1;ENV", 5e3, 0, 5e3, 1},     // other types are not scaled
        {0x12000201, "1;ETIM", 2e4, -1, 2e4, 0},
        // vq5830
        {0x12000202, "0;SCAL", 2.5e8, 1, 5e8, 0},
        {0x12010202, "0;SCAL", 7.5e10, 0, 5e10, 0},
        {0x12020202, "0;SCAL", 7.6e10, 0, 7.6e10, 1},
        // vq5840: no 2.5e8 on this ladder
        {0x12000204, "0;SCAL", 2e8, 1, 4e8, 0},
        {0x12010204, "0;SCAL", 8e8, 1, 1.6e9, 0},
        {0x12020204, "0;SCAL", 2e6, 1, 2.5e6, 0},
        // vq7320
        {0x12000102, "0;SCAL", 10, -1, 10, 0},
        {0x12000102, "0;SCAL", 5, 0, 10, 0},
        {0x12000102, "0;SCAL", 4.9, 0, 4.9, 1},
        {0x12000102, "0;SCAL", 1e9, 1, 2.5e9, 0},
        // vq5110
        {0x12000401, "0;SCAL", 2e4, 1, 5e4, 0},
        {0x12000401, "0;SCAL", 1e4, -1, 1e4, 0},
        // vq7310, also for codes not in the model table
        {0x12000101, "0;SCAL", 4e9, 1, 8e9, 0},
        {0x12000203, "0;SCAL", 2e6, 1, 5e6, 0},
        {0x12000203, "0;SCAL", 2e4, 1, 2e4, 1},
        {0x12345678, "0;SCAL", 2e11, 1, 4e11, 0},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.model << std::dec << " " << c.type_reply << " "
                                        << c.current << " step " << c.step);
        reset_instruments();
        int h = open_with(c.model, c.type_reply);
        double next = -42;
        EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &c.current, c.step, &next), c.status);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:AVER?;AVER:TYPE?"});
    }
    // A rate that is not a number lies in no window.
    reset_instruments();
    int h = open_with(0x12000201, "0;SCAL");
    double next = 0;
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &nan, 1, &next), 1);
    EXPECT_TRUE(std::isnan(next));
}

TEST_F(SampleRateTest, NextSampleRateMayReadAndWriteTheSameVariable) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open_with(0x12000201, "0;SCAL");
    double rate = 1e6;
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &rate, 1, &rate), 0);
    EXPECT_EQ(rate, 2e6);
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &rate, -2, &rate), 0);
    EXPECT_EQ(rate, 5e5);
}

TEST_F(SampleRateTest, NextSampleRateWritesNothingWhenTheTypeCannotBeRead) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    const double current = 1e6;
    double next = -42;
    reply(h, "1;BOGUS");
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &current, 1, &next), VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(next, -42);
    vqlinkctl_fail_nth(h, 1, -66);
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &current, 1, &next), -66);
    EXPECT_EQ(next, -42);
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &current, 1, &next), VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(next, -42);
}

// ---- may interleave, maximum real-time rate, interleaving state -----------------------

TEST_F(SampleRateTest, InterleavingIsPossibleWhileAtMostOneInputOfEachPairIsOn) {
    struct Case {
        const char *idn;
        const char *enabled;
        int expected;
        std::vector<std::string> queries;
    };
    const std::vector<std::string> four = {"1:*IDN?", "1:INP1?", "1:INP2?", "1:INP3?", "1:INP4?"};
    const std::vector<std::string> two = {"1:*IDN?", "1:INP1?", "1:INP2?"};
    const Case cases[] = {
        {"VQAR,VQ5822,PXI", "1010", 1, four}, {"VQAR,VQ5822,PXI", "0011", 0, four},
        {"VQAR,VQ5822,PXI", "1100", 0, four}, {"VQAR,VQ5822,PXI", "0110", 1, four},
        {"VQAR,VQ5822,PXI", "0000", 1, four}, {"VQAR,VQ5822,PXI", "1111", 0, four},
        // Two inputs: the third and fourth are not read and count as off.
        {"VQAR,VQ5821,PXI", "1011", 1, two},  {"VQAR,VQ5821,PXI", "1100", 0, two},
        // A count above four still reads only the four inputs that form the pairs.
        {"VQAR,VQ5827,PXI", "1010", 1, four},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.idn << " " << c.enabled);
        reset_instruments();
        int h = open_with(0x12000201, "0;SCAL", c.enabled, c.idn);
        EXPECT_EQ(vqscopeM_may_interleave(h), c.expected);
        EXPECT_EQ(sent_with_flags(h), c.queries);
    }
}

TEST_F(SampleRateTest, ModelsThatNeverInterleaveAskNothing) {
    for (uint32_t model : {0x12000102u, 0x12010201u, 0x12010202u, 0x12010204u}) {
        reset_instruments();
        int h = open_with(model, "0;SCAL", "1000");
        EXPECT_EQ(vqscopeM_may_interleave(h), 0) << std::hex << model;
        EXPECT_TRUE(ops(h).empty());
    }
    int sim = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ5822 VXI", 0, 0, &sim), 1);
    EXPECT_EQ(vqscopeM_may_interleave(sim), 0);
    EXPECT_EQ(vqscopeM_get_max_real_rate(sim), 1e9);
}

TEST_F(SampleRateTest, AFailedChannelReadIsReturnedAndCountsAsPossible) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    vqlinkctl_set_answer(h, "*IDN?", "VQAR,VQ7312,PXI");
    vqlinkctl_set_answer(h, "INP1?", "1");
    vqlinkctl_set_answer(h, "INP2?", "1");  // would forbid interleaving, but is never read
    vqlinkctl_fail_matching(h, "INP2?", -55);
    EXPECT_EQ(vqscopeM_may_interleave(h), -55);
    EXPECT_EQ(vqscopeM_get_max_real_rate(h), 4e9);
}

TEST_F(SampleRateTest, MaximumRealTimeRateFollowsTheModelAndTheEnabledInputs) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        uint32_t model;
        double interleaved;  // only input 1 on
        double plain;        // inputs 1 and 2 on
    };
    const Case cases[] = {
        {0x12000101, 4e9, 2e9},   {0x12000201, 1e9, 5e8},   {0x12020201, 1e9, 5e8},   {0x12000401, 1e9, 5e8},
        {0x12000202, 5e8, 2.5e8}, {0x12020202, 5e8, 2.5e8}, {0x12000204, 8e8, 4e8},   {0x12020204, 8e8, 4e8},
        {0x12010201, 5e8, 5e8},   {0x12010202, 2.5e8, 2.5e8}, {0x12010204, 4e8, 4e8}, {0x12000102, 1e9, 1e9},
        {0x12000203, 1e9, 1e9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.model);
        reset_instruments();
        int h = open_with(c.model, "0;SCAL", "1000");
        EXPECT_EQ(vqscopeM_get_max_real_rate(h), c.interleaved);
        vqlinkctl_set_answer(h, "INP2?", "1");
        EXPECT_EQ(vqscopeM_get_max_real_rate(h), c.plain);
    }
}

TEST_F(SampleRateTest, InterleavingStateComparesTheScaledRateWithTheMaximum) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *type_reply;
        const char *rate;
        int state;
    };
    // Model 0x12000201 with inputs 1 and 3 on: the maximum is 1e9.
    for (Case c : {Case{"0;SCAL", "2e9", 1}, Case{"0;SCAL", "1e9", 0}, Case{"1;PDET", "2e8", 1},
                   Case{"1;HRES", "1e8", 0}, Case{"1;ENV", "2e8", 0}}) {
        SCOPED_TRACE(testing::Message() << c.type_reply << " " << c.rate);
        reset_instruments();
        int h = open_with(0x12000201, c.type_reply, "1010");
        vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", c.rate);
        int state = 42;
        EXPECT_EQ(vqscopeM_interleaving(h, &state), 0);
        EXPECT_EQ(state, c.state);
    }
    // Not possible: 0 at once, without reading the type or the rate.
    int h = open_with(0x12000201, "0;SCAL", "1100");
    vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", "2e9");
    int state = 42;
    EXPECT_EQ(vqscopeM_interleaving(h, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"*IDN?", "INP1?", "INP2?", "INP3?", "INP4?"}));
    // A failing rate query is returned and the state left alone.
    vqlinkctl_set_answer(h, "INP2?", "0");
    vqlinkctl_fail_matching(h, "SWE:CLOC:FREQ?", -12);
    state = 42;
    EXPECT_EQ(vqscopeM_interleaving(h, &state), -12);
    EXPECT_EQ(state, 42);
}

// ---- the timebase step ---------------------------------------------------------------

struct IncrementCase {
    const char *what;
    uint32_t model;
    const char *type_reply;
    const char *enabled;
    const char *points;  // instrument record length reply
    const char *rate;    // sample rate reply
    int direction;
    uint32_t requested;
    uint32_t virtual_in;
    std::vector<std::string> commands;
    int flags;
    uint32_t virtual_out;
};

TEST_F(SampleRateTest, TimebaseStepSendsPointsAndSpanAndReportsFlags) {
    const IncrementCase cases[] = {
        // Model 0x12000201, inputs 1 and 3 on: interleaving possible, maximum 1e9.
        {"up to 2e9", 0x12000201, "0;SCAL", "1010", "1000", "1e9", 1, 1000, 0,
         {"SWE:POIN 500", "SWE:TIME 5e-07"}, 33, 1000},
        {"any positive direction is one step", 0x12000201, "0;SCAL", "1010", "1000", "1e9", 7, 1000, 1000,
         {"SWE:POIN 500", "SWE:TIME 5e-07"}, 33, 1000},
        {"up onto the maximum", 0x12000201, "0;SCAL", "1010", "1000", "5e8", 1, 1000, 0,
         {"SWE:POIN 1000", "SWE:TIME 1e-06"}, 1, 1000},
        {"down to 5e8", 0x12000201, "0;SCAL", "1010", "1000", "1e9", -3, 1000, 0,
         {"SWE:POIN 1000", "SWE:TIME 2e-06"}, 0, 1000},
        {"direction 0 snaps", 0x12000201, "0;SCAL", "1010", "1000", "1.1e6", 0, 1000, 0,
         {"SWE:POIN 1000", "SWE:TIME 0.001"}, 0, 1000},
        // The virtual record spread over a shorter instrument record: 2e9 seen, 4e9 next.
        {"virtual record", 0x12000201, "0;SCAL", "1010", "500", "1e9", 1, 1000, 1000,
         {"SWE:POIN 250", "SWE:TIME 2.5e-07"}, 33, 1000},
        // A virtual length below the instrument's: a real ratio, 5e8 seen, stepped to 1e9.
        {"ratio below one", 0x12000201, "0;SCAL", "1010", "1000", "1e9", 1, 1000, 500,
         {"SWE:POIN 1000", "SWE:TIME 1e-06"}, 1, 1000},
        // Far above the maximum the instrument keeps at least the time of ten real samples.
        {"ten real samples", 0x12000201, "0;SCAL", "1010", "100", "5e10", 1, 100, 0,
         {"SWE:POIN 1", "SWE:TIME 1e-08"}, 33, 1000},
        // Inputs 1 and 2 on: no interleaving, maximum 5e8.
        {"no interleaving", 0x12000201, "0;SCAL", "1100", "1000", "5e8", 1, 1000, 0,
         {"SWE:POIN 500", "SWE:TIME 1e-06"}, 32, 1000},
        {"no interleaving below", 0x12000201, "0;SCAL", "1100", "1000", "5e8", -1, 1000, 0,
         {"SWE:POIN 1000", "SWE:TIME 2.5e-06"}, 0, 1000},
        // Peak detect: the ladder at ten times, the maximum at a tenth (1e8).
        {"peak detect", 0x12000201, "1;PDET", "1010", "1000", "1e8", 1, 1000, 0,
         {"SWE:POIN 500", "SWE:TIME 5e-06"}, 33, 1000},
        // Equivalent time: the rate is not spread, the span is the instrument's record over the
        // new rate, the points are the request and the virtual length is what the instrument
        // reports back (1000 here, not the 1200 asked for).
        {"equivalent time", 0x12000201, "1;ETIM", "1010", "1000", "1e9", 1, 1200, 2000,
         {"SWE:TIME 5e-07", "SWE:POIN 1200"}, 17, 1000},
        {"equivalent time, no interleaving", 0x12000201, "1;ETIM", "1100", "1000", "1e9", 1, 1200, 0,
         {"SWE:TIME 5e-07", "SWE:POIN 1200"}, 16, 1000},
        {"equivalent time below the maximum", 0x12000201, "1;ETIM", "1010", "1000", "5e8", -1, 1200, 0,
         {"SWE:TIME 2.5e-06", "SWE:POIN 1200"}, 0, 1000},
        // A model that never interleaves gets no interleave flag.
        {"never interleaves", 0x12010201, "0;SCAL", "1010", "1000", "5e8", 1, 1000, 0,
         {"SWE:POIN 500", "SWE:TIME 1e-06"}, 32, 1000},
    };
    for (const IncrementCase &c : cases) {
        SCOPED_TRACE(c.what);
        reset_instruments();
        int h = open_with(c.model, c.type_reply, c.enabled);
        vqlinkctl_set_answer(h, "SWE:POIN?", c.points);
        vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", c.rate);
        vqlinkctl_set_answer(h, "SWE:TIME?", "1e-6");
        uint32_t virtual_points = c.virtual_in;
        int flags = -1;
        EXPECT_EQ(vqscopeM_horizontal_range_increment(h, c.direction, c.requested, &virtual_points, &flags), 0);
        EXPECT_EQ(settings(h), c.commands);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(virtual_points, c.virtual_out);
    }
}

TEST_F(SampleRateTest, TimebaseStepAsksInItsOrder) {
    int h = open_with(0x12000201, "0;SCAL", "1010");
    vqlinkctl_set_answer(h, "SWE:POIN?", "1000");
    vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", "1e9");
    vqlinkctl_set_answer(h, "SWE:TIME?", "1e-6");
    uint32_t virtual_points = 0;
    int flags = 0;
    ASSERT_EQ(vqscopeM_horizontal_range_increment(h, 1, 1000, &virtual_points, &flags), 0);
    const std::vector<std::string> channels = {"1:*IDN?", "1:INP1?", "1:INP2?", "1:INP3?", "1:INP4?"};
    std::vector<std::string> expected = {"1:AVER?;AVER:TYPE?", "1:SWE:POIN?", "1:SWE:CLOC:FREQ?", "1:SWE:TIME?",
                                         "1:AVER?;AVER:TYPE?"};
    expected.insert(expected.end(), channels.begin(), channels.end());  // the maximum rate
    expected.push_back("0:SWE:POIN 500");
    expected.push_back("0:SWE:TIME 5e-07");
    expected.insert(expected.end(), channels.begin(), channels.end());  // the interleave flag
    EXPECT_EQ(sent_with_flags(h), expected);
}

TEST_F(SampleRateTest, TimebaseStepStopsAtTheFirstFailure) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path");
    struct Case {
        const char *fail;  // text of the command or query made to fail
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {"AVER?;AVER:TYPE?", {}},
        {"SWE:POIN?", {}},
        {"SWE:CLOC:FREQ?", {}},
        {"SWE:TIME?", {}},
        {"SWE:POIN 500", {"SWE:POIN 500"}},
        {"SWE:TIME 5e-07", {"SWE:POIN 500", "SWE:TIME 5e-07"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        reset_instruments();
        int h = open_with(0x12000201, "0;SCAL", "1010");
        vqlinkctl_set_answer(h, "SWE:POIN?", "1000");
        vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", "1e9");
        vqlinkctl_set_answer(h, "SWE:TIME?", "1e-6");
        vqlinkctl_fail_matching(h, c.fail, -9);
        uint32_t virtual_points = 0;
        int flags = 77;
        EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 1, 1000, &virtual_points, &flags), -9);
        EXPECT_EQ(settings(h), c.settings);
        EXPECT_EQ(flags, 77);
        EXPECT_EQ(virtual_points, 1000u);  // a new series starts from the request either way
    }
    // The equivalent-time read-back failing leaves the virtual length as it was.
    int h = open_with(0x12000201, "1;ETIM", "1010");
    vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", "1e9");
    vqlinkctl_set_answer(h, "SWE:TIME?", "1e-6");
    int points_queries = 0;
    // The first points query is answered, the read-back after the new points times out.
    vqlinkctl_set_responder(
        h,
        [](void *context, int, const char *query, char *text, size_t size) {
            if (std::string(query) != "SWE:POIN?" || ++*static_cast<int *>(context) > 1) return 1;
            std::snprintf(text, size, "1000");
            return 0;
        },
        &points_queries);
    uint32_t virtual_points = 2000;
    int flags = 77;
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 1, 1200, &virtual_points, &flags), VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(settings(h), (std::vector<std::string>{"SWE:TIME 5e-07", "SWE:POIN 1200"}));
    EXPECT_EQ(points_queries, 2);
    EXPECT_EQ(virtual_points, 2000u);
    EXPECT_EQ(flags, 77);
}

TEST_F(SampleRateTest, TimebaseStepSurvivesAnInstrumentReportingNoPoints) {
    // A record length of 0 makes the spread rate infinite: it lies in no window and the point
    // counts derived from it must still be well defined.
    int h = open_with(0x12000201, "0;SCAL", "1010");
    vqlinkctl_set_answer(h, "SWE:POIN?", "0");
    vqlinkctl_set_answer(h, "SWE:CLOC:FREQ?", "1e9");
    vqlinkctl_set_answer(h, "SWE:TIME?", "1e-6");
    uint32_t virtual_points = 0;
    int flags = 0;
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 1, 1000, &virtual_points, &flags), 0);
    EXPECT_EQ(settings(h), (std::vector<std::string>{"SWE:POIN 0", "SWE:TIME 0"}));
    EXPECT_EQ(virtual_points, UINT32_MAX);
    EXPECT_EQ(flags, 33);
}

}  // namespace
