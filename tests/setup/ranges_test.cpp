// Range stepping: the ladder of each model group and impedance, the 10 % match with its
// fallback entry, clamping at both ends, the continuous range, the reads it makes first and
// where it stops.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using Strings = std::vector<std::string>;

// The range command that the step sends for INP1, formatted as the driver formats it.
std::string range_command(double range) {
    // The text keeps six significant digits, so rounding noise in a computed range does not
    // matter: 1.0 plus five steps of 0.008 prints as 1.04 even if the sum is a hair off.
    char text[64];
    std::snprintf(text, sizeof text, "VOLT1:RANG:PTP %lg", range);
    return text;
}

// Each call of instrument() gives a new handle with its own log, which is why the tests can
// compare everything sent on a handle with a complete list. Tests that need other channels open
// and prepare the instrument themselves.
class RangeStep : public vqtest::HardwareTest {
protected:
    // Opens an instrument of @p model whose INP1 reads back the given settings.
    int instrument(uint32_t model, double impedance, double range, double attenuation) {
        // The counter gives each instrument opened in a loop its own address: PXI0::0::INSTR, then
        // PXI0::1::INSTR.
        int h = open(model, "PXI0::" + std::to_string(count_++) + "::INSTR");
        set(h, "INP1:IMP?", impedance);
        set(h, "VOLT1:RANG:PTP?", range);
        set(h, "INP1:ATT?", attenuation);
        return h;
    }
    static void set(int h, const char *query, double value) {
        char text[64];
        // Seventeen significant digits are enough to bring a double back unchanged, so the reply
        // itself cannot shift a value such as 0.0125 off its ladder entry.
        std::snprintf(text, sizeof text, "%.17g", value);
        vqlinkctl_set_answer(h, query, text);
    }
    // The last command sent, which is the new range.
    std::string last_sent(int h) {
        Strings s = sent(h);
        // Calling back() on an empty vector is undefined, so an empty log gives an empty string
        // and the comparison in the test fails normally.
        return s.empty() ? std::string() : s.back();
    }

private:
    int count_ = 0;
};

// ---- every example, and the rules behind them, per model group -------------------------

struct Case {
    const char *what;
    uint32_t model;
    // The range is in volts at the probe tip. Divided by the attenuation it gives the value at the
    // input, which is what the ladder holds: 4 V with attenuation 10 is 0.4 V at the input.
    double impedance, range, attenuation;
    int step;
    // The range sent, already multiplied back by the attenuation. It is not compared for the fixed
    // front end row.
    double expected;
};

// Entries count from 0, so entry 6 of the vq5800 50 ohm ladder is 1 V. A range of 0.43 is 7.5 %
// above 0.4 and steps from there to 1. A range of 0.3 is 25 % below 0.4 and 50 % above 0.2, so it
// starts from entry 6 and one step up gives 2. In the continuous group, 400 V with attenuation 10
// is 40 V at the input; 2000 steps add 16 V, the limit of 50 V cuts that, and 500 V is sent.
const Case kCases[] = {
    // 0x12000201 and its group: vq5800 ladders.
    {"on an entry", 0x12000201, 50, 0.4, 1, 1, 1},
    {"within 10 % above", 0x12000201, 50, 0.43, 1, 1, 1},
    {"within 10 % below", 0x12000201, 50, 0.37, 1, 1, 1},
    {"no entry within 10 %: from entry 6", 0x12000201, 50, 0.3, 1, 1, 2},
    {"just outside 10 %: from entry 6", 0x12000201, 50, 0.36, 1, -1, 0.4},
    {"step 0 snaps to the entry", 0x12000201, 50, 0.41, 1, 0, 0.4},
    {"step 0 without a match gives entry 6", 0x12000201, 50, 3.0, 1, 0, 1},
    {"past the top stays at the last entry", 0x12000201, 1e6, 50, 1, 1, 50},
    {"past the bottom stays at the first entry", 0x12000201, 1e6, 0.0125, 1, -3, 0.0125},
    {"attenuation scales both ways", 0x12000201, 50, 4, 10, -1, 2},
    {"largest step", 0x12000204, 50, 0.01, 1, INT_MAX, 10},
    {"smallest step", 0x12000202, 1e6, 50, 1, INT_MIN, 0.0125},
    {"high impedance ladder", 0x12000202, 1e6, 10, 1, 1, 25},
    {"any impedance but 50 is high", 0x12000204, 50.0001, 10, 1, 1, 25},
    {"fixed front end group reads the same ladder", 0x12010202, 1e6, 10, 1, 1, 25},
    // High-voltage group.
    {"hv 1M", 0x12020202, 1e6, 16, 1, 2, 80},
    {"hv fallback is 8 V", 0x12020201, 1e6, 1000, 1, 0, 8},
    {"hv at 50 ohm uses the vq5800 ladder", 0x12020204, 50, 0.08, 1, 1, 0.2},
    // vq5110 group.
    {"impedance 75 selects the 1M ladder", 0x12000401, 75, 200, 1, 1, 400},
    {"50 ohm ladder", 0x12000401, 50, 200, 1, 1, 2},
    // vq7310 ladders: 0x12000101 and every unknown code.
    {"vq7310 1M", 0x12000101, 1e6, 40, 1, 1, 100},
    {"vq7310 50 top", 0x12000101, 50, 10, 1, 5, 10},
    {"unknown model, 1M", 0x12345678, 1e6, 40, 1, 1, 100},
    {"unknown model, 50", 0x00000000, 50, 0.25, 1, -1, 0.1},
    // Continuous range, 8 mV at the input per unit.
    {"continuous up", 0x12000102, 50, 1.0, 1, 5, 1.04},
    {"continuous clamped at the top", 0x12000102, 50, 49.996, 1, 1, 50},
    {"continuous clamped at the bottom", 0x12000102, 50, 0.01, 1, -1, 0.008},
    {"continuous down", 0x12000102, 1e6, 0.5, 1, -10, 0.42},
    {"continuous step 0", 0x12000102, 1e6, 0.5, 1, 0, 0.5},
    {"continuous, step taken at the input", 0x12000102, 1e6, 10, 10, 5, 10.4},
    // The limits hold at the input too, so a probe does not cut a valid range short.
    {"continuous, probe: top limit at the input", 0x12000102, 1e6, 400, 10, 2000, 500},
    {"continuous, probe: above 50 at the tip is fine", 0x12000102, 1e6, 400, 10, 1, 400.08},
    {"continuous, probe: bottom limit at the input", 0x12000102, 1e6, 0.1, 10, -1, 0.08},
    {"continuous, largest steps", 0x12000102, 1e6, 1, 1, INT_MAX, 50},
    {"continuous, smallest steps", 0x12000102, 1e6, 1, 1, INT_MIN, 0.008},
};

TEST_F(RangeStep, CasesPerModelGroup) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.what << " (model " << std::hex << c.model << ")");
        int h = instrument(c.model, c.impedance, c.range, c.attenuation);
        // This is the one fixed front end code in the table. A row for another model of that group
        // must be added to this condition, because its last message is the attenuation query and
        // not a range command.
        bool fixed = c.model == 0x12010202;
        EXPECT_EQ(vqscopeM_input_range_increment(h, 0, c.step), 0);
        if (fixed) {
            EXPECT_EQ(sent(h).size(), 3u) << "reads only: the range cannot be set";
        } else {
            EXPECT_EQ(last_sent(h), range_command(c.expected));
        }
    }
}

// ---- each ladder, entry by entry ------------------------------------------------------------

struct Ladder {
    const char *name;
    uint32_t model;
    double impedance;
    // Must be ascending and not empty, since the test takes size() - 1 and treats the next index
    // as the next larger range.
    std::vector<double> entries;
};

// The high-voltage group has no 50 ohm row because it shares the vq5800 ladder there. Neighbouring
// entries are about a factor of two or more apart, so the 10 % match finds just the entry the test
// starts from.
const Ladder kLadders[] = {
    {"vq7310 50", 0x12000101, 50, {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10}},
    {"vq7310 1M", 0x12000101, 1e6, {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 20, 40, 100}},
    {"vq5800 50", 0x12000204, 50, {0.01, 0.02, 0.04, 0.08, 0.2, 0.4, 1, 2, 5, 10}},
    {"vq5800 1M", 0x12000202, 1e6, {0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 1, 2, 5, 10, 25, 50}},
    {"vq5800hv 1M", 0x12020201, 1e6, {0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 8, 16, 40, 80, 200, 400}},
    {"vq5110 50", 0x12000401, 50, {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10}},
    {"vq5110 1M", 0x12000401, 1e6,
     {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 20, 40, 80, 200, 400}},
};

TEST_F(RangeStep, EveryLadderStepsToItsNeighbours) {
    for (const Ladder &l : kLadders) {
        const size_t last = l.entries.size() - 1;
        for (size_t k = 0; k <= last; ++k) {
            for (int step : {-1, 1}) {
                SCOPED_TRACE(::testing::Message() << l.name << " entry " << k << " step " << step);
                // The ends are handled before the subtraction because k is unsigned and k - 1
                // would wrap at 0. Entry 0 with step -1 therefore expects entry 0 again.
                size_t j = step < 0 ? (k == 0 ? 0 : k - 1) : (k == last ? last : k + 1);
                int h = instrument(l.model, l.impedance, l.entries[k], 1);
                EXPECT_EQ(vqscopeM_input_range_increment(h, 0, step), 0);
                EXPECT_EQ(last_sent(h), range_command(l.entries[j]));
            }
        }
    }
}

// ---- reads, their order and failures ----------------------------------------------------------

TEST_F(RangeStep, ReadsImpedanceRangeAttenuationThenSets) {
    int h = instrument(0x12000201, 50, 0.4, 1);
    EXPECT_EQ(vqscopeM_input_range_increment(h, 0, 1), 0);
    // The prefix is 1 for a query and 0 for a setting command.
    EXPECT_EQ(sent_with_flags(h),
              (Strings{"1:INP1:IMP?", "1:VOLT1:RANG:PTP?", "1:INP1:ATT?", "0:VOLT1:RANG:PTP 1"}));

    int c = instrument(0x12000102, 50, 1.0, 1);
    EXPECT_EQ(vqscopeM_input_range_increment(c, 0, 5), 0);
    // The impedance reply is prepared here too, so its absence from the log shows that the query
    // was not sent.
    EXPECT_EQ(sent_with_flags(c), (Strings{"1:VOLT1:RANG:PTP?", "1:INP1:ATT?", "0:VOLT1:RANG:PTP 1.04"}))
        << "the continuous range does not read the impedance";
}

TEST_F(RangeStep, ChannelsAreNamedAsTheirFunctionsNameThem) {
    int h = open(0x12000201);
    vqlinkctl_set_answer(h, "CALC2:IMP?", "1e6");
    vqlinkctl_set_answer(h, "VOLT2:RANG:PTP?", "5");
    vqlinkctl_set_answer(h, "CALC2:ATT?", "1");
    // Channel 5 uses CALC2 for impedance and attenuation but VOLT2 for the range. With 1e6 ohm the
    // step goes from 5 to 10.
    EXPECT_EQ(vqscopeM_input_range_increment(h, 5, 1), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC2:IMP?", "VOLT2:RANG:PTP?", "CALC2:ATT?", "VOLT2:RANG:PTP 10"}));

    // Without an empty log, the messages of the call above would hide whether the refused channel
    // sent anything.
    clear_log(h);
    EXPECT_EQ(vqscopeM_input_range_increment(h, 12, 1), -220);
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(RangeStep, AFailedReadSendsNoRange) {
    struct Failure {
        uint32_t model;
        const char *query;
    };
    // The continuous model has no IMP? row because it does not send that query.
    const Failure failures[] = {{0x12000201, "IMP?"}, {0x12000201, "PTP?"}, {0x12000201, "ATT?"},
                                {0x12000102, "PTP?"}, {0x12000102, "ATT?"}};
    for (const Failure &f : failures) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.model << " " << f.query);
        int h = instrument(f.model, 50, 0.4, 1);
        vqlinkctl_fail_matching(h, f.query, -80);
        EXPECT_EQ(vqscopeM_input_range_increment(h, 0, 1), -80);
        Strings s = sent(h);
        ASSERT_FALSE(s.empty());
        // A failing PTP? must be the last message, so neither ATT? nor a range command may follow
        // it.
        EXPECT_NE(s.back().find(f.query), std::string::npos) << "stops at the failed read";
    }
    // A reply that cannot be read stops it the same way.
    int h = instrument(0x12000201, 50, 0.4, 1);
    vqlinkctl_set_answer(h, "INP1:ATT?", "probe");
    // Only the sign is checked, so the exact error code for an unreadable number is left open.
    EXPECT_LT(vqscopeM_input_range_increment(h, 0, 1), 0);
    EXPECT_EQ(sent(h).back(), "INP1:ATT?");
}

TEST_F(RangeStep, TheRangeCommandsStatusIsTheResult) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = instrument(0x12000401, 50, 0.5, 1);
    // On this ladder 0.5 steps up to 1. The text matches that setting command but not the query
    // ending in PTP?, so the reads succeed and just the last message fails.
    vqlinkctl_fail_matching(h, "PTP 1", -90);
    EXPECT_EQ(vqscopeM_input_range_increment(h, 0, 1), -90);
}

TEST_F(RangeStep, FixedFrontEndModelsReadButChangeNothing) {
    for (uint32_t model : {0x12010201u, 0x12010202u, 0x12010204u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << model);
        int h = instrument(model, 50, 0.4, 1);
        // The status is 0 although nothing was set, so a caller cannot tell from it that the range
        // stayed the same.
        EXPECT_EQ(vqscopeM_input_range_increment(h, 0, 1), 0);
        EXPECT_EQ(sent(h), (Strings{"INP1:IMP?", "VOLT1:RANG:PTP?", "INP1:ATT?"}));
    }
}

TEST(ContinuousRange, ExportedDescription) {
    EXPECT_EQ(sizeof vq7320_ranges, 3 * sizeof(double));
    EXPECT_EQ(vq7320_ranges[0], 0.008);  // step
    EXPECT_EQ(vq7320_ranges[1], 0.008);  // minimum
    EXPECT_EQ(vq7320_ranges[2], 50.0);   // maximum
}

// These tests check the result through the range query and the simulator's own channel data
// instead of a command log.
class SimulatedRangeStep : public vqtest::SimTest {};

TEST_F(SimulatedRangeStep, ScalesByPowersOfTwo) {
    int h = open("SIM VQ7311 VXI");
    double range = 0;
    // The steps add up on the same handle: 10 halves to 5, then three steps up give 5 * 8 = 40.
    EXPECT_EQ(vqscopeM_input_range_increment(h, 1, -1), 0);
    ASSERT_EQ(vqscopeM_single_input_range_query(h, 1, &range), 0);
    EXPECT_EQ(range, 5.0);
    EXPECT_EQ(vqscopeM_input_range_increment(h, 1, 3), 0);
    ASSERT_EQ(vqscopeM_single_input_range_query(h, 1, &range), 0);
    EXPECT_EQ(range, 40.0);
    // The refusal is the positive status 1, not a negative error code.
    EXPECT_EQ(vqscopeM_input_range_increment(h, 2, 1), 1) << "a two-input model has no INP3";
    // The third channel still holds 10, so the refused step did not change its stored range.
    EXPECT_EQ(vqscopesim_channel_preamble[2].range, 10.0);
}

}  // namespace
