// Limit and mask tests on hardware: commands and replies, the report's seven fields, the mask
// method's -902, the gate kinds, the model variant of the event bit, the reply time-out around
// mask generation on every path, conversions on both kinds of handle and the aggregates.
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using Strings = std::vector<std::string>;

// Used wherever the model makes no difference; its limit-test event sits at bit 9, value 512.
constexpr uint32_t kModel = 0x12000201;
constexpr uint32_t kBit10Model = 0x12000101;  // the one model with the event at bit 10

using vqtest::read1;
using vqtest::read2;
using vqtest::Row;

// Adds nothing to its base. Some of its tests also open a simulated handle through
// vqscopeM_initialize, beside the hardware one or instead of it.
class LimitHardware : public vqtest::HardwareTest {};

// ---- setters ------------------------------------------------------------------------------

const Row kSetters[] = {
    {"limit test", [](int h) { return vqscopeM_single_calculate_limit_test(h, 4, 0); }, "0:CALC1:LIM INP1"},
    {"measurement", [](int h) { return vqscopeM_single_calculate_limit_test_measurement(h, 5, 13); },
     "0:CALC2:LIM:MEAS FREQ"},
    {"measurement MASK", [](int h) { return vqscopeM_single_calculate_limit_test_measurement(h, 5, 40); },
     "0:CALC2:LIM:MEAS MASK"},
    {"lower", [](int h) { return vqscopeM_single_calculate_limit_test_lower_limit(h, 6, 0.5); }, "0:CALC3:LIM:LOW 0.5"},
    {"upper", [](int h) { return vqscopeM_single_calculate_limit_test_upper_limit(h, 7, -2e-3); },
     "0:CALC4:LIM:UPP -0.002"},
    {"number", [](int h) { return vqscopeM_single_calculate_limit_number(h, 3); }, "0:CALC:LIM:NUMB 3"},
    {"number as unsigned", [](int h) { return vqscopeM_single_calculate_limit_number(h, -1); },
     "0:CALC:LIM:NUMB 4294967295"},
    {"clear", [](int h) { return vqscopeM_calculate_limit_test_clear(h, 4); }, "0:CALC1:LIM:CLE"},
    {"lower mask", [](int h) { return vqscopeM_single_calculate_mask_test_lower_reference(h, 4, 8); },
     "0:CALC1:LIM:MASK:LOW REF1"},
    {"upper mask", [](int h) { return vqscopeM_single_calculate_mask_test_upper_reference(h, 4, 11); },
     "0:CALC1:LIM:MASK:UPP REF4"},
    {"method ALL", [](int h) { return vqscopeM_calculate_mask_test_method(h, 4, 0); }, "0:CALC1:LIM:MASK:METH ALL"},
    {"method GATE", [](int h) { return vqscopeM_calculate_mask_test_method(h, 5, 1); }, "0:CALC2:LIM:MASK:METH GATE"},
    {"gate time", [](int h) { return vqscopeM_single_calculate_mask_test_gate_time(h, 4, 1e-6, 2.5e-6); },
     "0:CALC1:LIM:MASK:GATE 1e-06,2.5e-06"},
    {"gate points", [](int h) { return vqscopeM_single_calculate_mask_test_gate_points(h, 4, 10, 4000000000u); },
     "0:CALC1:LIM:MASK:GATE:POIN 10,4000000000"},
    {"gate frequency", [](int h) { return vqscopeM_single_calculate_mask_test_gate_frequency(h, 6, 1e6, 2e8); },
     "0:CALC3:LIM:MASK:GATE:FREQ 1e+06,2e+08"},
    {"gate cursors", [](int h) { return vqscopeM_single_calculate_mask_test_gate_cursors(h, 7); },
     "0:CALC4:LIM:MASK:GATE:CURS"},
    {"horizontal offset", [](int h) { return vqscopeM_calculate_mask_test_horizontal_offset(h, 1.5e-9); },
     "0:CALC:LIM:MASK:HDEL 1.5e-09"},
    {"vertical offset", [](int h) { return vqscopeM_calculate_mask_test_vertical_offset(h, -0.25); },
     "0:CALC:LIM:MASK:VDEL -0.25"},
};

// Calc channels 4 to 7 go out as CALC1 to CALC4. The limit number and the two mask offsets take no
// channel and are sent to plain CALC. The number travels as unsigned, so -1 becomes 4294967295.
TEST_F(LimitHardware, EverySetterSendsItsCommandAndPassesTheSendFailureOn) {
    const int h = open(kModel);
    run_rows(h, kSetters);
    expect_send_failures_passed_on(h, kSetters);
}

// ---- queries ------------------------------------------------------------------------------

int measurement(int h, std::string &o) {
    // The channel is fixed inside each of these helpers, so a row in kQueries must name the
    // matching CALC: 5 here means CALC2. Changing a channel means changing the expected query of
    // every row that uses the helper.
    return read1<int>(o, [h](int *v) { return vqscopeM_single_calculate_limit_test_measurement_query(h, 5, v); });
}
int lower(int h, std::string &o) {
    return read1<double>(o, [h](double *v) { return vqscopeM_single_calculate_limit_test_lower_limit_query(h, 6, v); });
}
int upper(int h, std::string &o) {
    return read1<double>(o, [h](double *v) { return vqscopeM_single_calculate_limit_test_upper_limit_query(h, 7, v); });
}
// Takes no channel, like the two offset helpers below, so its row expects CALC without a digit.
int number(int h, std::string &o) {
    return read1<int>(o, [h](int *v) { return vqscopeM_single_calculate_limit_number_query(h, v); });
}
int fail(int h, std::string &o) {
    return read1<int>(o, [h](int *v) { return vqscopeM_calculate_limit_test_fail(h, 4, v); });
}
int lower_mask(int h, std::string &o) {
    return read1<int>(o, [h](int *v) { return vqscopeM_single_calculate_mask_test_lower_reference_query(h, 4, v); });
}
int upper_mask(int h, std::string &o) {
    return read1<int>(o, [h](int *v) { return vqscopeM_single_calculate_mask_test_upper_reference_query(h, 5, v); });
}
int method(int h, std::string &o) {
    return read1<int>(o, [h](int *v) { return vqscopeM_calculate_mask_test_method_query(h, 4, v); });
}
int hdel(int h, std::string &o) {
    return read1<double>(o, [h](double *v) { return vqscopeM_calculate_mask_test_horizontal_offset_query(h, v); });
}
int vdel(int h, std::string &o) {
    return read1<double>(o, [h](double *v) { return vqscopeM_calculate_mask_test_vertical_offset_query(h, v); });
}
// Both outputs end up in one text with a space between them, so a pair is compared as a single
// string such as 1e-06 2e-06.
int gate_time(int h, std::string &o) {
    return read2<double>(o, [h](double *a, double *b) {
        return vqscopeM_single_calculate_mask_test_gate_time_query(h, 4, a, b);
    });
}
// Points are unsigned, unlike the double pairs of the time and frequency gates.
int gate_points(int h, std::string &o) {
    return read2<unsigned>(o, [h](unsigned *a, unsigned *b) {
        return vqscopeM_single_calculate_mask_test_gate_points_query(h, 6, a, b);
    });
}
int gate_frequency(int h, std::string &o) {
    return read2<double>(o, [h](double *a, double *b) {
        return vqscopeM_single_calculate_mask_test_gate_frequency_query(h, 7, a, b);
    });
}

// The last text is the output after conversion, not the reply echoed: 1.5e3 comes back as 1500 and
// REF1 as channel 8. Rows ending in -902 hold replies that match no keyword; mask, REF, ref2 and
// GATED show that case and full length both count, and that the output then stays unwritten.
const Row kQueries[] = {
    {"measurement", measurement, "1:CALC2:LIM:MEAS?", "FREQ", "13"},
    {"measurement MASK", measurement, "1:CALC2:LIM:MEAS?", "MASK", "40"},
    {"measurement unknown", measurement, "1:CALC2:LIM:MEAS?", "mask", "untouched", -902},
    {"lower", lower, "1:CALC3:LIM:LOW?", "0.5", "0.5"},
    {"upper", upper, "1:CALC4:LIM:UPP?", "1.5e3", "1500"},
    {"number", number, "1:CALC:LIM:NUMB?", "7", "7"},
    {"fail", fail, "1:CALC1:LIM:FAIL?", "1", "1"},
    {"lower mask", lower_mask, "1:CALC1:LIM:MASK:LOW?", "REF1", "8"},
    {"lower mask unknown", lower_mask, "1:CALC1:LIM:MASK:LOW?", "REF", "untouched", -902},
    {"upper mask", upper_mask, "1:CALC2:LIM:MASK:UPP?", "REF2", "9"},
    {"upper mask unknown", upper_mask, "1:CALC2:LIM:MASK:UPP?", "ref2", "untouched", -902},
    {"method ALL", method, "1:CALC1:LIM:MASK:METH?", "ALL", "0"},
    {"method GATE", method, "1:CALC1:LIM:MASK:METH?", "GATE", "1"},
    {"method unknown", method, "1:CALC1:LIM:MASK:METH?", "GATED", "untouched", -902},
    {"horizontal offset", hdel, "1:CALC:LIM:MASK:HDEL?", "2e-9", "2e-09"},
    {"vertical offset", vdel, "1:CALC:LIM:MASK:VDEL?", "-0.5", "-0.5"},
    {"gate time", gate_time, "1:CALC1:LIM:MASK:GATE?", "1e-6,2e-6", "1e-06 2e-06"},
    {"gate points", gate_points, "1:CALC3:LIM:MASK:GATE:POIN?", "10,99", "10 99"},
    {"gate frequency", gate_frequency, "1:CALC4:LIM:MASK:GATE:FREQ?", "5e6,1e9", "5e+06 1e+09"},
};

TEST_F(LimitHardware, EveryQueryAsksAndConvertsItsReply) {
    run_rows(open(kModel), kQueries);
}

// Works on the same table as the test above, so a row added to kQueries gets its failure checks
// too.
TEST_F(LimitHardware, AFailedQueryOrAMissingReplyLeavesTheOutputUntouched) {
    expect_failures_leave_outputs(open(kModel), kQueries);
}

// The counterpart of the setter row that sends -1: 4294967295 is 2^32 - 1, which has the same 32
// bits as the int -1.
TEST_F(LimitHardware, TheLimitNumberIsReadAsUnsigned) {
    int h = open(kModel);
    reply(h, "4294967295");
    int n = 0;
    EXPECT_EQ(vqscopeM_single_calculate_limit_number_query(h, &n), 0);
    // The receive is the last operation of a query, and its format shows which conversion was
    // asked for.
    EXPECT_EQ(ops(h).back().format, "%u");
    EXPECT_EQ(n, -1);
}

TEST_F(LimitHardware, TheReportPassesSevenFieldsThroughInOrder) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(kModel);
    reply(h, "5,2,0.1,0.2,0.3,0.4,0.5");
    // None of these starting values occurs in the replies, so a field that was skipped would be
    // noticed.
    unsigned tested = 99, failures = 99;
    double s[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(vqscopeM_calculate_limit_test_report(h, 6, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
    EXPECT_EQ(sent_with_flags(h), Strings{"1:CALC3:LIM:REP?"});
    EXPECT_EQ(ops(h).back().format, "%u,%u,%lg,%lg,%lg,%lg,%lg");
    EXPECT_EQ(tested, 5u);
    EXPECT_EQ(failures, 2u);
    EXPECT_EQ(s[0], 0.1);
    EXPECT_EQ(s[1], 0.2);
    EXPECT_EQ(s[2], 0.3);
    EXPECT_EQ(s[3], 0.4);
    EXPECT_EQ(s[4], 0.5);

    // A short reply writes the fields it has; a missing one writes nothing.
    reply(h, "7,1");
    // Status 0 does not mean that all seven fields are fresh. With only two numbers in the reply,
    // the five statistics keep what the previous call stored, as s[0] shows with its 0.1.
    EXPECT_EQ(vqscopeM_calculate_limit_test_report(h, 6, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
    EXPECT_EQ(tested, 7u);
    EXPECT_EQ(failures, 1u);
    EXPECT_EQ(s[0], 0.1);
    // Both scripted replies are used up, so this call finds none and must return a negative
    // status.
    EXPECT_LT(vqscopeM_calculate_limit_test_report(h, 6, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
    EXPECT_EQ(tested, 7u);
}

// ---- mask method and gate kinds ------------------------------------------------------------

TEST_F(LimitHardware, AnUnknownMaskMethodIsNoKeywordOnBothKindsOfHandle) {
    int h = open(kModel);
    int sim = -1;
    // A simulated name makes initialize return 1 where the other calls return 0 for success. The
    // assertion ends the test here, since everything below needs a valid handle.
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    // Channel 4 maps to record 0. Starting it at 1 lets the check after the loop catch both a
    // stored bad value and a reset to 0.
    vqscopesim_calc_channel[0].mask_method = 1;
    // 2 is the first number past the two methods, ALL as 0 and GATE as 1.
    for (int m : {2, -1, 100}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(vqscopeM_calculate_mask_test_method(h, 4, m), -902);
        EXPECT_EQ(vqscopeM_calculate_mask_test_method(sim, 4, m), -902);
    }
    EXPECT_TRUE(ops(h).empty());
    EXPECT_EQ(vqscopesim_calc_channel[0].mask_method, 1);
    // The channel is converted first.
    EXPECT_EQ(vqscopeM_calculate_mask_test_method(h, 12, 2), -220);
    // Both arguments are bad, so the status tells which check came first: -220 belongs to the
    // channel, -902 to the method.
    EXPECT_EQ(vqscopeM_calculate_mask_test_method(sim, 12, 2), -220);
    // A valid method does reach record 0, which shows that the unchanged value above came from the
    // refusals.
    EXPECT_EQ(vqscopeM_calculate_mask_test_method(sim, 4, 0), 0);
    EXPECT_EQ(vqscopesim_calc_channel[0].mask_method, 0);
}

// Kinds 0 to 3 select times, points, frequencies and cursors; the cursor gate ignores both
// numbers. Any other kind tried returns -220 and sends nothing, whereas the gate query below
// accepts such kinds.
TEST_F(LimitHardware, TheGateSetterSendsByKind) {
    struct Case {
        int kind;
        double first, second;
        int status;
        const char *command;  // null: nothing sent
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points arrive as doubles, lose their fraction toward zero and keep only their low 32 bits.
    // So 10.9 becomes 10, -1.5 becomes -1 and is sent as 4294967295, 4294967301 is 2^32 + 5 and
    // leaves 5, and 8589934592 is 2^33 and leaves 0.
    const Case cases[] = {
        {0, 1e-6, 2e-6, 0, "CALC1:LIM:MASK:GATE 1e-06,2e-06"},
        {1, 10.9, 99.2, 0, "CALC1:LIM:MASK:GATE:POIN 10,99"},
        {1, -1.5, 0.99, 0, "CALC1:LIM:MASK:GATE:POIN 4294967295,0"},  // -1 in its low 32 bits
        {1, 4294967301.0, 8589934592.0, 0, "CALC1:LIM:MASK:GATE:POIN 5,0"},
        {1, nan, 1e300, 0, "CALC1:LIM:MASK:GATE:POIN 0,0"},  // no 64-bit integer: 0
        {2, 1e3, 1e9, 0, "CALC1:LIM:MASK:GATE:FREQ 1000,1e+09"},
        {3, 5.0, 6.0, 0, "CALC1:LIM:MASK:GATE:CURS"},
        {4, 1.0, 2.0, -220, nullptr},
        {-1, 1.0, 2.0, -220, nullptr},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.first << " " << c.second);
        clear_log(h);
        EXPECT_EQ(vqscopeM_calculate_mask_test_gate(h, 4, c.kind, c.first, c.second), c.status);
        // The null case needs its own branch, because a string cannot be built from a null
        // pointer.
        EXPECT_EQ(sent(h), c.command ? Strings{c.command} : Strings{});
    }
    // Kind 0 is valid, so this -220 can only come from the channel.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(h, 12, 0, 1.0, 2.0), -220);
}

// Only kinds 1 and 2 have a query of their own. Kind 3 and the unknown kinds 7 and -1 ask for the
// times and succeed, so a caller gets no error for a wrong kind here.
TEST_F(LimitHardware, TheGateQueryReadsByKindAndFallsBackToTimes) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    struct Case {
        int kind;
        const char *query;
        const char *reply;
        double first, second;
    };
    // 4000000000 is above the largest signed 32-bit number, 2147483647, so the points row also
    // checks that the value is read as unsigned before it becomes a double.
    const Case cases[] = {
        {0, "CALC2:LIM:MASK:GATE?", "1e-6,3e-6", 1e-6, 3e-6},
        {1, "CALC2:LIM:MASK:GATE:POIN?", "10,4000000000", 10.0, 4e9},
        {2, "CALC2:LIM:MASK:GATE:FREQ?", "1e6,2e6", 1e6, 2e6},
        {3, "CALC2:LIM:MASK:GATE?", "4e-7,5e-7", 4e-7, 5e-7},
        {7, "CALC2:LIM:MASK:GATE?", "1,2", 1.0, 2.0},
        {-1, "CALC2:LIM:MASK:GATE?", "3,4", 3.0, 4.0},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        clear_log(h);
        reply(h, c.reply);
        double a = -1, b = -1;
        EXPECT_EQ(vqscopeM_calculate_mask_test_gate_query(h, 5, c.kind, &a, &b), 0);
        EXPECT_EQ(sent(h), Strings{c.query});
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
    // The points are written only when they were read.
    double a = -1, b = -1;
    // Kind 1 is the one to test here: its points are read as unsigned integers and must then be
    // converted into the caller's doubles, a step that has to be skipped when the read fails.
    EXPECT_LT(vqscopeM_calculate_mask_test_gate_query(h, 5, 1, &a, &b), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

// ---- the limit-test event ------------------------------------------------------------------

TEST_F(LimitHardware, TheEventBitDependsOnTheModel) {
    struct Case {
        uint32_t model;
        const char *reg;
        int flag;
    };
    // 512 is bit 9 and 1024 is bit 10. A register of 1536 has both set and counts for either kind
    // of model, while 1023 has bits 0 to 9 and so includes 512. Model 0x12000102 differs from
    // kBit10Model only in its last digit and still uses bit 9, so a match on part of the number is
    // not enough. The flag is reduced to 0 or 1.
    const Case cases[] = {
        {kBit10Model, "512", 0},  {kBit10Model, "1024", 1}, {kBit10Model, "1536", 1}, {kBit10Model, "0", 0},
        {kModel, "512", 1},       {kModel, "1024", 0},      {kModel, "-1", 1},        {kModel, "256", 0},
        {0x12010201, "512", 1},   {0x12000102, "1023", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.model << " " << c.reg);
        // Every row needs an instrument of its own model, so the previous one is cleared before
        // the next open.
        reset_instruments();
        int h = open(c.model);
        reply(h, c.reg);
        int flag = -5;
        EXPECT_EQ(vqscopeM_calculate_limit_test_event(h, &flag), 0);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(sent_with_flags(h), Strings{"1:STAT:OPER?"});
    }
}

// Covers both ways to lose the register: first no reply is scripted, then the send itself fails.
// The flag starts at -5, which is neither of the values a successful call stores.
TEST_F(LimitHardware, TheEventFlagIsUntouchedWhenTheRegisterReadFails) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(kModel);
    int flag = -5;
    EXPECT_EQ(vqscopeM_calculate_limit_test_event(h, &flag), VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(flag, -5);
    vqlinkctl_fail_nth(h, 1, -71);
    EXPECT_EQ(vqscopeM_calculate_limit_test_event(h, &flag), -71);
    EXPECT_EQ(flag, -5);
}

// No simulator state is prepared before the call, so the 1 does not depend on any earlier limit
// test.
TEST_F(LimitHardware, TheSimulatedEventIsAlwaysSet) {
    int sim = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    int flag = -5;
    EXPECT_EQ(vqscopeM_calculate_limit_test_event(sim, &flag), 0);
    EXPECT_EQ(flag, 1);
}

// ---- mask generation and the reply time-out -------------------------------------------------

class MaskGeneration : public vqtest::HardwareTest {
protected:
    // The time-out has to be in the configuration before the instrument is opened. The tests below
    // look for 4321 again after each call, so a call that restored some other value would fail
    // them.
    int open_with_timeout() {
        vqlinkctl_config config = vqlinkctl_default_config(kModel);
        config.timeout = 4321;
        return open(config, "PXI0::7::INSTR");
    }
    // The kinds of the recorded operations, in order.
    std::vector<vqlinkctl_kind> kinds(int h) {
        // Keeping just the kinds lets a test compare the whole sequence of operations at once,
        // including that nothing extra happened.
        std::vector<vqlinkctl_kind> out;
        for (const vqtest::Op &op : ops(h)) out.push_back(op.kind);
        return out;
    }
};

// While the time-out is off, the wait for the reply is not bounded by the configured 4321. The
// sequence must therefore be disable, send, receive, enable, and the setting must be back when the
// call returns.
TEST_F(MaskGeneration, SwitchesTheTimeOutOffAroundTheQueryAndRestoresIt) {
    int h = open_with_timeout();
    reply(h, "1");
    int result = -5;
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(h, 5, &result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kinds(h), (std::vector<vqlinkctl_kind>{VQLINKCTL_TMO_DISABLE, VQLINKCTL_SEND, VQLINKCTL_RECEIVE,
                                                     VQLINKCTL_TMO_ENABLE}));
    EXPECT_EQ(sent_with_flags(h), Strings{"1:CALC2:LIM:MASK:AUT?"});
    // Index 2 is the receive, after the disable at 0 and the send at 1.
    EXPECT_EQ(ops(h)[2].format, "%d");
    // The switch and the stored value are checked separately: the time-out must be on again and
    // must still be 4321.
    EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
    EXPECT_EQ(vqlinkctl_timeout(h), 4321);
}

TEST_F(MaskGeneration, RestoresTheTimeOutOnEveryFailure) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; replies are scripted past the step where the call must stop");
    struct Case {
        const char *name;
        size_t fail_nth;  // 0: none
        const char *reply;  // null: none scripted
        int status;
    };
    // The count includes switching the time-out off as operation 1, so the send is 2 and the
    // receive is 3. The last two rows inject no fault; their status comes from the missing reply
    // and from a reply that does not parse as a number.
    const Case cases[] = {
        {"query send fails", 2, "1", -81},
        {"reply read fails", 3, "1", -82},
        {"no reply", 0, nullptr, VQLINK_ERR_TIMEOUT},
        {"reply not a number", 0, "done", VQLINK_ERR_PARSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // When the send fails, the scripted reply is never read. Starting each row afresh keeps it
        // from answering the next row's query.
        reset_instruments();
        int h = open_with_timeout();
        if (c.reply) reply(h, c.reply);
        // The row's status serves twice: it is the fault injected here and the result expected
        // below.
        if (c.fail_nth) vqlinkctl_fail_nth(h, c.fail_nth, c.status);
        int result = -5;
        EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(h, 4, &result), c.status);
        EXPECT_EQ(result, -5);
        EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
        EXPECT_EQ(vqlinkctl_timeout(h), 4321);
        // Whatever failed, switching the time-out on again must be the last thing done.
        EXPECT_EQ(kinds(h).back(), VQLINKCTL_TMO_ENABLE);
    }
}

TEST_F(MaskGeneration, ABadChannelTouchesNothingAndAFailedSwitchIsNotUndone) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open_with_timeout();
    int result = -5;
    // The channel is checked before the time-out is touched, so there is nothing to restore.
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(h, 12, &result), -220);
    EXPECT_TRUE(ops(h).empty());
    // The time-out could not be switched off: that failure is returned, no query is made.
    reply(h, "0");
    // The rejected call above recorded no operation, so the first one from here is the switching
    // off.
    vqlinkctl_fail_nth(h, 1, -90);
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(h, 4, &result), -90);
    EXPECT_EQ(result, -5);
    // One entry means that neither the query nor an enable followed: a time-out that was never
    // switched off is not switched on again.
    EXPECT_EQ(kinds(h), (std::vector<vqlinkctl_kind>{VQLINKCTL_TMO_DISABLE}));
    EXPECT_EQ(ops(h)[0].result, -90);
    EXPECT_EQ(vqlinkctl_timeout(h), 4321);
}

// The simulator reports 0 where the hardware test above reads 1 from its reply. A bad channel is
// still refused with -220 on the simulated handle.
TEST_F(MaskGeneration, ASimulatedInstrumentWritesZero) {
    int sim = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    int result = -5;
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(sim, 4, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(sim, 12, &result), -220);
}

// ---- conversions on both kinds of handle -----------------------------------------------------

struct Converted {
    const char *name;
    int (*call)(int handle);
};

// Each row has exactly one bad argument, so its -220 can be traced to that argument. Channels fail
// with 12 or -1; measurement 41 is one past MASK, which kSetters sends as 40. The query rows pass
// uninitialised outputs, which is fine only while the call fails and nobody reads them. Both tests
// below run the whole table, so a row must fail in the same way on hardware and on a simulated
// handle.
const Converted kBadArguments[] = {
    {"limit test calc", [](int h) { return vqscopeM_single_calculate_limit_test(h, 12, 0); }},
    {"limit test source", [](int h) { return vqscopeM_single_calculate_limit_test(h, 4, -1); }},
    {"measurement calc", [](int h) { return vqscopeM_single_calculate_limit_test_measurement(h, 12, 1); }},
    {"measurement code", [](int h) { return vqscopeM_single_calculate_limit_test_measurement(h, 4, 41); }},
    {"measurement query", [](int h) { int v; return vqscopeM_single_calculate_limit_test_measurement_query(h, 12, &v); }},
    {"lower", [](int h) { return vqscopeM_single_calculate_limit_test_lower_limit(h, 12, 1.0); }},
    {"lower query", [](int h) { double v; return vqscopeM_single_calculate_limit_test_lower_limit_query(h, 12, &v); }},
    {"upper", [](int h) { return vqscopeM_single_calculate_limit_test_upper_limit(h, -1, 1.0); }},
    {"upper query", [](int h) { double v; return vqscopeM_single_calculate_limit_test_upper_limit_query(h, 12, &v); }},
    {"fail", [](int h) { int v; return vqscopeM_calculate_limit_test_fail(h, 12, &v); }},
    {"report", [](int h) {
         unsigned a, b;
         double s[5];
         return vqscopeM_calculate_limit_test_report(h, 12, &a, &b, &s[0], &s[1], &s[2], &s[3], &s[4]);
     }},
    {"clear", [](int h) { return vqscopeM_calculate_limit_test_clear(h, 12); }},
    {"lower mask calc", [](int h) { return vqscopeM_single_calculate_mask_test_lower_reference(h, 12, 8); }},
    {"lower mask channel", [](int h) { return vqscopeM_single_calculate_mask_test_lower_reference(h, 4, 12); }},
    {"lower mask query", [](int h) { int v; return vqscopeM_single_calculate_mask_test_lower_reference_query(h, 12, &v); }},
    {"upper mask calc", [](int h) { return vqscopeM_single_calculate_mask_test_upper_reference(h, 12, 9); }},
    {"upper mask channel", [](int h) { return vqscopeM_single_calculate_mask_test_upper_reference(h, 4, -1); }},
    {"upper mask query", [](int h) { int v; return vqscopeM_single_calculate_mask_test_upper_reference_query(h, 12, &v); }},
    {"method", [](int h) { return vqscopeM_calculate_mask_test_method(h, 12, 0); }},
    {"method query", [](int h) { int v; return vqscopeM_calculate_mask_test_method_query(h, 12, &v); }},
    {"gate time", [](int h) { return vqscopeM_single_calculate_mask_test_gate_time(h, 12, 0.0, 1.0); }},
    {"gate time query", [](int h) { double a, b; return vqscopeM_single_calculate_mask_test_gate_time_query(h, 12, &a, &b); }},
    {"gate points", [](int h) { return vqscopeM_single_calculate_mask_test_gate_points(h, 12, 0, 1); }},
    {"gate points query", [](int h) { unsigned a, b; return vqscopeM_single_calculate_mask_test_gate_points_query(h, 12, &a, &b); }},
    {"gate frequency", [](int h) { return vqscopeM_single_calculate_mask_test_gate_frequency(h, 12, 0.0, 1.0); }},
    {"gate frequency query", [](int h) { double a, b; return vqscopeM_single_calculate_mask_test_gate_frequency_query(h, 12, &a, &b); }},
    {"gate cursors", [](int h) { return vqscopeM_single_calculate_mask_test_gate_cursors(h, 12); }},
    {"gate query points", [](int h) { double a, b; return vqscopeM_calculate_mask_test_gate_query(h, 12, 1, &a, &b); }},
};

TEST_F(LimitHardware, ABadChannelOrMeasurementFailsBeforeAnythingIsSent) {
    int h = open(kModel);
    for (const Converted &row : kBadArguments) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(h), -220);
        // The log is not cleared between rows, so once a row sends something, this check fails for
        // it and for all rows after it.
        EXPECT_TRUE(ops(h).empty());
    }
}

TEST_F(LimitHardware, ABadChannelOrMeasurementFailsOnASimulatedHandleWithoutReachingTheSimulator) {
    int sim = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    // The four records get different limits, 3 to 6, so a write to one of them or a copy between
    // them changes the bytes compared at the end.
    for (int c = 0; c < 4; ++c) vqscopesim_calc_channel[c].limit_lower = 3.0 + c;
    vqscopesim_calc_record before[4];
    // The comparison is bytewise over all four records and so covers every member, not just the
    // limit set above. It says nothing about simulator state outside this array.
    std::memcpy(before, vqscopesim_calc_channel, sizeof before);
    for (const Converted &row : kBadArguments) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(sim), -220);
    }
    EXPECT_EQ(std::memcmp(before, vqscopesim_calc_channel, sizeof before), 0);
}

// ---- aggregates ------------------------------------------------------------------------------

TEST_F(LimitHardware, TheLimitTestAggregateRunsInOrderAndStopsAtTheFirstFailure) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_calculate_limit_test(h, 4, 0, 13, 0.5, 1.5, 2), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC1:LIM INP1", "CALC1:LIM:MEAS FREQ", "CALC1:LIM:LOW 0.5", "CALC1:LIM:UPP 1.5",
                                "CALC:LIM:NUMB 2"}));
    clear_log(h);
    // Measurement 41 is refused only after the source has gone out, so the instrument keeps the
    // new source with its old measurement and limits.
    EXPECT_EQ(vqscopeM_calculate_limit_test(h, 4, 0, 41, 0.5, 1.5, 2), -220);
    EXPECT_EQ(sent(h), Strings{"CALC1:LIM INP1"});
    clear_log(h);
    // Picks the command by its text, so the fault stays on the lower limit even if the steps
    // around it change. The failing command still appears in the log.
    vqlinkctl_fail_matching(h, "LOW", -72);
    EXPECT_EQ(vqscopeM_calculate_limit_test(h, 4, 0, 13, 0.5, 1.5, 2), -72);
    EXPECT_EQ(sent(h), (Strings{"CALC1:LIM INP1", "CALC1:LIM:MEAS FREQ", "CALC1:LIM:LOW 0.5"}));
}

TEST_F(LimitHardware, TheLimitTestQueryTakesTheSourceFromTheFunction) {
    int h = open(kModel);
    // Replies are handed out in the order queued, so this list must follow the order of the
    // queries checked below.
    replies(h, {"LIM,INP2", "FREQ", "0.5", "1.5", "2"});
    int source = -5, meas = -5, num = -5;
    double lo = -5, hi = -5;
    EXPECT_EQ(vqscopeM_calculate_limit_test_query(h, 5, &source, &meas, &lo, &hi, &num), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC2:FUNC?", "CALC2:LIM:MEAS?", "CALC2:LIM:LOW?", "CALC2:LIM:UPP?",
                                "CALC:LIM:NUMB?"}));
    // The source is the second part of the function reply: LIM,INP2 gives channel 1.
    EXPECT_EQ(source, 1);
    EXPECT_EQ(meas, 13);
    EXPECT_EQ(lo, 0.5);
    EXPECT_EQ(hi, 1.5);
    EXPECT_EQ(num, 2);

    // The lower limit's reply fails (operation 6): nothing after it is asked.
    clear_log(h);
    replies(h, {"LIM,INP3", "AMPL"});
    // Every query takes two operations, a send and a receive, so the third query holds operations
    // 5 and 6.
    vqlinkctl_fail_nth(h, 6, -73);
    EXPECT_EQ(vqscopeM_calculate_limit_test_query(h, 5, &source, &meas, &lo, &hi, &num), -73);
    EXPECT_EQ(sent(h), (Strings{"CALC2:FUNC?", "CALC2:LIM:MEAS?", "CALC2:LIM:LOW?"}));
    // Outputs read before the failure are already overwritten: INP3 gives 2 and AMPL gives 2. The
    // limits and the number still hold the first call's values, so after an error the caller has a
    // mix of new and old.
    EXPECT_EQ(source, 2);
    EXPECT_EQ(meas, 2);
    EXPECT_EQ(lo, 0.5);
    EXPECT_EQ(num, 2);
}

// The caller passes no measurement; the aggregate always selects MASK itself. The other arguments
// are the calc channel, the source, the lower and upper reference and the limit number.
TEST_F(LimitHardware, TheMaskTestAggregateRunsInOrderAndStopsAtTheFirstFailure) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_calculate_mask_test(h, 4, 0, 8, 9, 1), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC1:LIM INP1", "CALC1:LIM:MEAS MASK", "CALC1:LIM:MASK:LOW REF1",
                                "CALC1:LIM:MASK:UPP REF2", "CALC:LIM:NUMB 1"}));
    clear_log(h);
    // The upper reference 12 is converted only when its turn comes, after three commands have been
    // sent.
    EXPECT_EQ(vqscopeM_calculate_mask_test(h, 4, 0, 8, 12, 1), -220);
    EXPECT_EQ(sent(h), (Strings{"CALC1:LIM INP1", "CALC1:LIM:MEAS MASK", "CALC1:LIM:MASK:LOW REF1"}));
    clear_log(h);
    // The first command contains no LIM:MEAS, so the fault hits the second.
    vqlinkctl_fail_matching(h, "LIM:MEAS", -74);
    EXPECT_EQ(vqscopeM_calculate_mask_test(h, 4, 0, 8, 9, 1), -74);
    EXPECT_EQ(sent(h), (Strings{"CALC1:LIM INP1", "CALC1:LIM:MEAS MASK"}));
}

// Unlike the limit-test query, this one does not ask for the measurement, so a successful run has
// four queries.
TEST_F(LimitHardware, TheMaskTestQueryRunsInOrderAndStopsAtABadReply) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(kModel);
    replies(h, {"LIM,INP1", "REF1", "REF2", "1"});
    int source = -5, low = -5, up = -5, num = -5;
    EXPECT_EQ(vqscopeM_calculate_mask_test_query(h, 4, &source, &low, &up, &num), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC1:FUNC?", "CALC1:LIM:MASK:LOW?", "CALC1:LIM:MASK:UPP?", "CALC:LIM:NUMB?"}));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(low, 8);
    EXPECT_EQ(up, 9);
    EXPECT_EQ(num, 1);
    clear_log(h);
    // BAD stops the call at the lower reference, which leaves REF3 and 2 unread.
    replies(h, {"LIM,INP4", "BAD", "REF3", "2"});
    EXPECT_EQ(vqscopeM_calculate_mask_test_query(h, 4, &source, &low, &up, &num), -902);
    EXPECT_EQ(sent(h), (Strings{"CALC1:FUNC?", "CALC1:LIM:MASK:LOW?"}));
    EXPECT_EQ(source, 3);
    // Still the 8 from the first call: a reply that does not convert leaves its output alone,
    // while the source before it has already changed to 3.
    EXPECT_EQ(low, 8);
    EXPECT_EQ(up, 9);
}

}  // namespace
