// Reference channel display state, scaling and display format.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12010202;

// Every setter turns the channel index into a keyword first: 0 is INP1, 5 is CALC2, and 8 to 11
// are REF1 to REF4. The functions do not insist on a reference channel, as the INP1 and CALC2 rows
// show. Formats outside 0 to 4 are sent as MLIN with status 0.
TEST_F(HardwareTest, ReferenceSettersAddressTheChannelKeyword) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *text;
        std::function<int(int)> call;
    };
    const Case cases[] = {
        {"REF3 1", [](int h) { return vqscopeM_reference_enable(h, 10, 1); }},
        {"REF1 0", [](int h) { return vqscopeM_reference_enable(h, 8, 0); }},
        {"REF3:RANG 2.5", [](int h) { return vqscopeM_reference_range(h, 10, 2.5); }},
        {"INP1:RANG 0.05", [](int h) { return vqscopeM_reference_range(h, 0, 0.05); }},
        {"REF4:OFFS -0.125", [](int h) { return vqscopeM_reference_offset(h, 11, -0.125); }},
        {"CALC2:POS 0.25", [](int h) { return vqscopeM_reference_position(h, 5, 0.25); }},
        {"REF2:FORM MLIN", [](int h) { return vqscopeM_reference_format(h, 9, 0); }},
        {"REF2:FORM MLOG", [](int h) { return vqscopeM_reference_format(h, 9, 1); }},
        {"REF2:FORM PHAS", [](int h) { return vqscopeM_reference_format(h, 9, 2); }},
        {"REF2:FORM REAL", [](int h) { return vqscopeM_reference_format(h, 9, 3); }},
        {"REF2:FORM IMAG", [](int h) { return vqscopeM_reference_format(h, 9, 4); }},
        {"REF2:FORM MLIN", [](int h) { return vqscopeM_reference_format(h, 9, 9); }},
        {"REF2:FORM MLIN", [](int h) { return vqscopeM_reference_format(h, 9, -1); }},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clear_log(h);
        EXPECT_EQ(c.call(h), 0);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{std::string("0:") + c.text});
        vqlinkctl_fail_nth(h, 1, -12);
        EXPECT_EQ(c.call(h), -12);
    }
}

TEST_F(HardwareTest, ReferenceQueriesReadTheirReplies) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    // Replies are handed out in the order they were queued, so the four queries below must run in
    // this order. Swapping two of them would put a value in the wrong variable.
    replies(h, {"1", "0.5", "-0.2", "0.75"});
    int state = -1;
    double range = -1, offset = -1, position = -1;
    EXPECT_EQ(vqscopeM_reference_query(h, 8, &state), 0);
    EXPECT_EQ(vqscopeM_reference_range_query(h, 9, &range), 0);
    EXPECT_EQ(vqscopeM_reference_offset_query(h, 10, &offset), 0);
    EXPECT_EQ(vqscopeM_reference_position_query(h, 11, &position), 0);
    EXPECT_EQ(state, 1);
    EXPECT_DOUBLE_EQ(range, 0.5);
    EXPECT_DOUBLE_EQ(offset, -0.2);
    EXPECT_DOUBLE_EQ(position, 0.75);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:REF1?", "1:REF2:RANG?", "1:REF3:OFFS?",
                                                            "1:REF4:POS?"}));
    // The send succeeds and the receive fails. range must still hold the 0.5 of the earlier read,
    // so the output is written only after a good reply.
    vqlinkctl_fail_nth(h, 2, -13);
    EXPECT_EQ(vqscopeM_reference_range_query(h, 9, &range), -13);
    EXPECT_DOUBLE_EQ(range, 0.5);
}

// "PHASE" is longer than its keyword, "IMA" shorter and "mlog" in the wrong case; each must be
// refused with format left at -4. This is stricter than the setter, which accepts any number.
TEST_F(HardwareTest, ReferenceFormatReplyMustBeAnExactKeyword) {
    struct Case {
        const char *reply;
        int status, format;
    };
    const Case cases[] = {{"MLIN", 0, 0},
                          {"MLOG", 0, 1},
                          {"PHAS", 0, 2},
                          {"REAL", 0, 3},
                          {"IMAG", 0, 4},
                          {"mlog", VQSCOPE_ERROR_NO_KEYWORD, -4},
                          {"PHASE", VQSCOPE_ERROR_NO_KEYWORD, -4},
                          {"IMA", VQSCOPE_ERROR_NO_KEYWORD, -4}};
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        clear_log(h);
        reply(h, c.reply);
        int format = -4;
        EXPECT_EQ(vqscopeM_reference_format_query(h, 8, &format), c.status);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:REF1:FORM?"});
    }
}

// Every reference function, called with one channel index; the outputs are discarded.
std::vector<std::function<int(int, int)>> all_reference_calls() {
    // Static because the lambdas run after this function has returned; references to ordinary
    // locals would dangle by then. The variables are shared by all the query lambdas, so their
    // contents mean nothing to a caller.
    static int i;
    static double d;
    return {
        [](int h, int ch) { return vqscopeM_reference_enable(h, ch, 1); },
        [](int h, int ch) { return vqscopeM_reference_query(h, ch, &i); },
        [](int h, int ch) { return vqscopeM_reference_range(h, ch, 1.0); },
        [](int h, int ch) { return vqscopeM_reference_range_query(h, ch, &d); },
        [](int h, int ch) { return vqscopeM_reference_offset(h, ch, 1.0); },
        [](int h, int ch) { return vqscopeM_reference_offset_query(h, ch, &d); },
        [](int h, int ch) { return vqscopeM_reference_position(h, ch, 1.0); },
        [](int h, int ch) { return vqscopeM_reference_position_query(h, ch, &d); },
        [](int h, int ch) { return vqscopeM_reference_format(h, ch, 1); },
        [](int h, int ch) { return vqscopeM_reference_format_query(h, ch, &i); },
    };
}

// Covers all ten functions with the index just past each end of the table, 20 calls in all. One
// empty log at the end is enough, since any call that got through would have left an entry.
TEST_F(HardwareTest, AChannelOutsideTheTableIsRefusedBeforeAnythingIsSent) {
    int h = open(kModel);
    for (const auto &call : all_reference_calls())
        for (int channel : {12, -1})
            EXPECT_EQ(call(h, channel), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, AChannelOutsideTheTableIsRefusedWithoutAskingTheSimulator) {
    int h = open();
    // A snapshot of the whole channel table. Comparing it byte by byte afterwards also catches a
    // write that lands in a neighbouring channel, which reading back one field would miss.
    vqscopesim_channel_record before[VQSCOPESIM_CHANNELS];
    std::memcpy(before, vqscopesim_channel_preamble, sizeof before);
    for (const auto &call : all_reference_calls())
        for (int channel : {12, -1})
            EXPECT_EQ(call(h, channel), VQSCOPE_ERROR_OUT_OF_RANGE) << "not the twin's 1";
    EXPECT_EQ(std::memcmp(before, vqscopesim_channel_preamble, sizeof before), 0);
}

// Position is a fraction of the range and is stored as an offset: 0.25 * 4.0 = 1.0. The range
// therefore has to be set before the position, or the offset would be worked out from the old
// range.
TEST_F(SimTest, ReferenceSettingsAreKeptPerChannelIndex) {
    int h = open();
    EXPECT_EQ(vqscopeM_reference_enable(h, 9, 1), 0);
    EXPECT_EQ(vqscopeM_reference_range(h, 9, 4.0), 0);
    EXPECT_EQ(vqscopeM_reference_position(h, 9, 0.25), 0);
    EXPECT_EQ(vqscopeM_reference_format(h, 9, 9), 0);  // stored as given, no fallback
    const auto &c = vqscopesim_channel_preamble[9];
    EXPECT_EQ(c.enabled, 1);
    EXPECT_DOUBLE_EQ(c.range, 4.0);
    EXPECT_DOUBLE_EQ(c.offset, 1.0);
    // On hardware format 9 would go out as MLIN; here the raw number stays in the table and the
    // query returns it.
    EXPECT_EQ(c.format, 9);
    EXPECT_EQ(vqscopesim_channel_preamble[8].enabled, 0) << "only the addressed channel changes";

    int state = -1, format = -1;
    double range = -1, offset = -1, position = -1;
    EXPECT_EQ(vqscopeM_reference_query(h, 9, &state), 0);
    EXPECT_EQ(vqscopeM_reference_range_query(h, 9, &range), 0);
    EXPECT_EQ(vqscopeM_reference_offset_query(h, 9, &offset), 0);
    EXPECT_EQ(vqscopeM_reference_position_query(h, 9, &position), 0);
    EXPECT_EQ(vqscopeM_reference_format_query(h, 9, &format), 0);
    EXPECT_EQ(state, 1);
    EXPECT_DOUBLE_EQ(range, 4.0);
    EXPECT_DOUBLE_EQ(offset, 1.0);
    // Worked back from the stored values, 1.0 / 4.0 = 0.25, which agrees with the position that
    // was set.
    EXPECT_DOUBLE_EQ(position, 0.25);
    EXPECT_EQ(format, 9);
}

}  // namespace
