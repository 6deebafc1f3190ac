// Second trigger, video, pattern and pulse width: commands and replies on hardware, keyword
// fallbacks, the aggregates' orders and early stops, and the simulated round trips.
#include "trigger_fixture.hpp"

namespace {

using trigtest::kInjected;
using trigtest::kSentinel;
using vqtest::Row;

// Adds nothing to the fixture; it gives the tests here a suite name of their own.
// SettersSendTheirCommand, QueriesReadTheirReply and KeywordRepliesMatchOnlyWholeExactKeywords
// also exist under TriggerHw in trigger_test.cpp, so with TriggerHw used directly both the suite
// and the test names would coincide.
class TriggerModesHw : public trigtest::TriggerHw {};

// ---- single settings ----

const Row kSetters[] = {
    {"B enable 1", [](int h) { return vqscopeM_single_trigger_b_enable(h, 1); }, "0:TRIG:B 1"},
    {"B enable 0", [](int h) { return vqscopeM_single_trigger_b_enable(h, 0); }, "0:TRIG:B 0"},
    {"B source 3", [](int h) { return vqscopeM_single_trigger_b_source(h, 3); }, "0:TRIG:B:SOUR TTLT3"},
    {"B source 13", [](int h) { return vqscopeM_single_trigger_b_source(h, 13); }, "0:TRIG:B:SOUR INP4"},
    {"B source 15", [](int h) { return vqscopeM_single_trigger_b_source(h, 15); }, "0:TRIG:B:SOUR STAR"},
    {"B slope 1", [](int h) { return vqscopeM_single_trigger_b_slope(h, 1); }, "0:TRIG:B:SLOP NEG"},
    {"B slope 0", [](int h) { return vqscopeM_single_trigger_b_slope(h, 0); }, "0:TRIG:B:SLOP POS"},
    {"B slope 7", [](int h) { return vqscopeM_single_trigger_b_slope(h, 7); }, "0:TRIG:B:SLOP POS"},
    {"B event count", [](int h) { return vqscopeM_trigger_b_event_count(h, 12); }, "0:TRIG:B:ECO 12"},
    {"B holdoff", [](int h) { return vqscopeM_trigger_b_holdoff(h, 5e-7); }, "0:TRIG:B:HOLD 5e-07"},
    {"standard 0", [](int h) { return vqscopeM_single_trigger_video_standard(h, 0); }, "0:TRIG:VID:STAN PAL"},
    {"standard 1", [](int h) { return vqscopeM_single_trigger_video_standard(h, 1); }, "0:TRIG:VID:STAN NTSC"},
    {"standard 2", [](int h) { return vqscopeM_single_trigger_video_standard(h, 2); }, "0:TRIG:VID:STAN SEC"},
    {"standard 3", [](int h) { return vqscopeM_single_trigger_video_standard(h, 3); }, "0:TRIG:VID:STAN PAL"},
    {"standard -1", [](int h) { return vqscopeM_single_trigger_video_standard(h, -1); }, "0:TRIG:VID:STAN PAL"},
    {"field", [](int h) { return vqscopeM_single_trigger_video_field(h, 2); }, "0:TRIG:VID:FIEL 2"},
    {"line", [](int h) { return vqscopeM_single_trigger_video_line(h, 625); }, "0:TRIG:VID:LINE 625"},
    {"pattern mask", [](int h) { return vqscopeM_single_trigger_pattern_mask(h, 15); }, "0:TRIG:PATT:MASK 15"},
    {"pattern truth", [](int h) { return vqscopeM_single_trigger_pattern_truth(h, 0); }, "0:TRIG:PATT:TRUT 0"},
    {"pulse upper", [](int h) { return vqscopeM_single_trigger_pulse_width_upper_limit(h, 2e-6); },
     "0:TRIG:PULS:HLIM 2e-06"},
    {"pulse lower", [](int h) { return vqscopeM_single_trigger_pulse_width_lower_limit(h, 1.5e-8); },
     "0:TRIG:PULS:LLIM 1.5e-08"},
};

// A row's expected text is a flag, a colon and the command; the settings go out with flag 0, the
// queries further down with flag 1. Only slope 1 gives NEG, so 7 reads as POS, and video standards
// other than 1 and 2 end up as PAL, as 3 and -1 show. Doubles appear in short form with a
// two-digit exponent, so 1.5e-8 becomes 1.5e-08.
TEST_F(TriggerModesHw, SettersSendTheirCommand) {
    run_rows(h, kSetters);
}

// The columns are label, call, expected command, scripted reply and expected output. Source
// keywords turn back into the codes the setter takes: ECLT0 is 8 and PATT is 17. The pulse limit
// reply 4E-9 has a capital E and a one-digit exponent on purpose, since replies need not look like
// the numbers the setters send.
const Row kQueries[] = {
    {"B state", vqscopeM_single_trigger_b_state_query, "1:TRIG:B?", "1", "1"},
    {"B source", vqscopeM_single_trigger_b_source_query, "1:TRIG:B:SOUR?", "ECLT0", "8"},
    {"B source PATT", vqscopeM_single_trigger_b_source_query, "1:TRIG:B:SOUR?", "PATT", "17"},
    {"B slope NEG", vqscopeM_single_trigger_b_slope_query, "1:TRIG:B:SLOP?", "NEG", "1"},
    {"B slope POS", vqscopeM_single_trigger_b_slope_query, "1:TRIG:B:SLOP?", "POS", "0"},
    {"B event count", vqscopeM_trigger_b_event_count_query, "1:TRIG:B:ECO?", "-3", "-3"},
    {"B holdoff", vqscopeM_trigger_b_holdoff_query, "1:TRIG:B:HOLD?", "1e-05", "1e-5"},
    {"standard PAL", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "PAL", "0"},
    {"standard NTSC", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "NTSC", "1"},
    {"standard SEC", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "SEC", "2"},
    {"field", vqscopeM_single_trigger_video_field_query, "1:TRIG:VID:FIEL?", "2", "2"},
    {"line", vqscopeM_single_trigger_video_line_query, "1:TRIG:VID:LINE?", "21", "21"},
    {"pattern mask", vqscopeM_single_trigger_pattern_mask_query, "1:TRIG:PATT:MASK?", "10", "10"},
    {"pattern truth", vqscopeM_single_trigger_pattern_truth_query, "1:TRIG:PATT:TRUT?", "1", "1"},
    {"pulse upper", vqscopeM_single_trigger_pulse_width_upper_limit_query, "1:TRIG:PULS:HLIM?", "3e-06", "3e-6"},
    {"pulse lower", vqscopeM_single_trigger_pulse_width_lower_limit_query, "1:TRIG:PULS:LLIM?", "4E-9", "4e-9"},
};

TEST_F(TriggerModesHw, QueriesReadTheirReply) {
    run_rows(h, kQueries);
}

// A reply counts only if it equals a table entry completely and in the same case. Matching by
// prefix would let SECAM pass as SEC and NEGATIVE as NEG, and would take PA for PAL; TTLT8 has the
// form of a source but no entry. The fifth column, "untouched", says that the output must keep its
// starting value when the lookup fails.
TEST_F(TriggerModesHw, KeywordRepliesMatchOnlyWholeExactKeywords) {
    run_rows(h, {
        {"inp1", vqscopeM_single_trigger_b_source_query, "1:TRIG:B:SOUR?", "inp1", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"TTLT8", vqscopeM_single_trigger_b_source_query, "1:TRIG:B:SOUR?", "TTLT8", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"Neg", vqscopeM_single_trigger_b_slope_query, "1:TRIG:B:SLOP?", "Neg", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"NEGATIVE", vqscopeM_single_trigger_b_slope_query, "1:TRIG:B:SLOP?", "NEGATIVE", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"SECAM", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "SECAM", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"ntsc", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "ntsc", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"PA", vqscopeM_single_trigger_video_standard_query, "1:TRIG:VID:STAN?", "PA", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
    });
}

// The last column is the format the reply must be read with, after an expected status of 0. The
// signed format is what lets the -3 row of the table above come back as -3. The main trigger's
// event count differs here: its test expects %u.
TEST_F(TriggerModesHw, BStateIsReadUnsignedAndTheEventCountSigned) {
    run_rows(h, {
        {"B state", vqscopeM_single_trigger_b_state_query, "1:TRIG:B?", "1", "1", 0, "%u"},
        {"B event count", vqscopeM_trigger_b_event_count_query, "1:TRIG:B:ECO?", "1", "1", 0, "%d"},
    });
}

// 19 is one past the last source code, 18 for IMM, and -1 lies below the first. The code is turned
// into its keyword before anything is sent, so -220 comes back with an empty log; the one check
// after the loop covers both calls.
TEST_F(TriggerModesHw, BSourceOutsideTheTableIsRefusedBeforeSending) {
    for (int source : {19, -1}) EXPECT_EQ(vqscopeM_single_trigger_b_source(h, source), -220);
    EXPECT_TRUE(ops(h).empty());
}

// ---- aggregates ----

TEST_F(TriggerModesHw, BTriggerSetsEnableSourceLevelSlope) {
    // The arguments are enable, source, level and slope, and the commands follow that order. The
    // level command is TRIG:INP3:LEV with no B in its path: inputs have one level, which the main
    // trigger uses as well, so setting the B trigger on source 12 also moves the level the main
    // trigger sees there.
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, 12, 0.2, 1), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:TRIG:B 1", "0:TRIG:B:SOUR INP3", "0:TRIG:INP3:LEV 0.2",
                                                            "0:TRIG:B:SLOP NEG"}));
    // A B source without a level of its own sets none, and that is no error.
    clear_log(h);
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, 3, 0.2, 0), 0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:B 1", "TRIG:B:SOUR TTLT3", "TRIG:B:SLOP POS"}));
    // An unknown B source stops after the enable.
    clear_log(h);
    EXPECT_EQ(vqscopeM_trigger_b(h, 0, 19, 0.2, 0), -220);
    // The source code is not checked up front but only when its turn comes, and what was sent
    // before it is not undone. A caller who gets -220 must therefore expect the enable, here 0, to
    // have taken effect already.
    EXPECT_EQ(sent(h), std::vector<std::string>{"TRIG:B 0"});

    // Source 14 is used because EXT has a level, which brings the optional level command into the
    // sequence. The list must name the full sequence: one round is run per entry, so a missing
    // last entry would leave that send untested, and one too many would make its round return
    // something other than the injected status.
    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger_b(hh, 1, 14, -1.0, 1); },
                              {"TRIG:B 1", "TRIG:B:SOUR EXT", "TRIG:EXT:LEV -1", "TRIG:B:SLOP NEG"});
}

TEST_F(TriggerModesHw, BTriggerQueryReadsTheLevelOfTheBSourceLast) {
    // Replies are handed out in the order of the queries, which is not the order of the arguments:
    // the slope is asked before the level. The level has to wait until the source is known,
    // because the source decides which level command is sent, here TRIG:EXT:LEV? for source 14.
    replies(h, {"1", "EXT", "POS", "0.1"});
    int state = kSentinel, source = kSentinel, slope = kSentinel;
    double level = kSentinel;
    EXPECT_EQ(vqscopeM_trigger_b_query(h, &state, &source, &level, &slope), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(source, 14);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(level, 0.1);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:TRIG:B?", "1:TRIG:B:SOUR?", "1:TRIG:B:SLOP?", "1:TRIG:EXT:LEV?"}));

    clear_log(h);
    // Three replies are enough, since TTLT3 has no level and the fourth query is left out. The
    // level variable still holds 0.1 from the call above, so reading 0 below proves that the call
    // writes the output even when it asks nothing.
    replies(h, {"0", "TTLT3", "NEG"});
    EXPECT_EQ(vqscopeM_trigger_b_query(h, &state, &source, &level, &slope), 0);
    EXPECT_EQ(source, 3);
    EXPECT_EQ(level, 0.0) << "a B source without a level reads 0";
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:B?", "TRIG:B:SOUR?", "TRIG:B:SLOP?"}));

    // Four queries make eight operations, a send and a receive for each. Failing operation 5 or 6
    // both leave three queries in the log, since (5 + 1) / 2 and (6 + 1) / 2 in whole numbers are
    // 3. The answer INP1 has to agree with the TRIG:INP1:LEV? entry, because the level query is
    // built from it.
    expect_stops_at_each_query(
        [](int hh) {
            // The outputs stay uninitialised because nobody reads them; these rounds look only at
            // the status and at the queries sent.
            int st, so, sl;
            double lv;
            return vqscopeM_trigger_b_query(hh, &st, &so, &lv, &sl);
        },
        {{"TRIG:B?", "1"}, {"TRIG:B:SOUR?", "INP1"}, {"TRIG:B:SLOP?", "POS"}, {"TRIG:INP1:LEV?", "0"}});
}

TEST_F(TriggerModesHw, VideoSelectsTheTypeFirstAndTheLevelLastOnlyWithFlagOne) {
    relax_exchange("the faults and results are checked, not every command sent");
    // The arguments are source, level, standard, field, line and the level flag. Although the
    // level is the second argument, its command is sent last, after the three video settings.
    EXPECT_EQ(vqscopeM_trigger_video(h, 11, 0.4, 2, 1, 21, 1), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:TRIG:TYPE VID", "0:TRIG:SOUR INP2", "0:TRIG:VID:STAN SEC",
                                        "0:TRIG:VID:FIEL 1", "0:TRIG:VID:LINE 21", "0:TRIG:INP2:LEV 0.4"}));
    // The flag is compared with 1 and not tested for being non-zero, so 2 and -1 leave the level
    // alone just as 0 does. Standard 5 is outside the keywords and goes out as PAL.
    for (int flag : {0, 2, -1}) {
        SCOPED_TRACE(flag);
        clear_log(h);
        EXPECT_EQ(vqscopeM_trigger_video(h, 11, 0.4, 5, 2, 7, flag), 0);
        EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:TYPE VID", "TRIG:SOUR INP2", "TRIG:VID:STAN PAL",
                                                     "TRIG:VID:FIEL 2", "TRIG:VID:LINE 7"}));
    }
    // Without the level, the line command's status is the result.
    clear_log(h);
    vqlinkctl_fail_matching(h, "TRIG:VID:LINE", kInjected);
    EXPECT_EQ(vqscopeM_trigger_video(h, 11, 0.4, 0, 1, 1, 0), kInjected);
    // Removes the injected failure before the stop checks below. They send the line command too,
    // and their last round has to get past it to reach the level.
    vqlinkctl_fail_matching(h, nullptr, 0);

    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger_video(hh, 14, 0.5, 1, 2, 3, 1); },
                              {"TRIG:TYPE VID", "TRIG:SOUR EXT", "TRIG:VID:STAN NTSC", "TRIG:VID:FIEL 2",
                               "TRIG:VID:LINE 3", "TRIG:EXT:LEV 0.5"});
}

TEST_F(TriggerModesHw, VideoQueryOrder) {
    // The queries run source, level, standard, field, line and then type, so the type comes last
    // here although the setter sends it first. INP4 in the first reply makes the second query
    // TRIG:INP4:LEV?.
    replies(h, {"INP4", "-0.2", "NTSC", "2", "100", "VID"});
    int source = kSentinel, standard = kSentinel, field = kSentinel, line = kSentinel, type = kSentinel;
    double level = kSentinel;
    EXPECT_EQ(vqscopeM_trigger_video_query(h, &source, &level, &standard, &field, &line, &type), 0);
    EXPECT_EQ(source, 13);
    EXPECT_EQ(level, -0.2);
    EXPECT_EQ(standard, 1);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(line, 100);
    // VID has the code 255, apart from the other trigger types, which run from 0 to 7.
    EXPECT_EQ(type, 255);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:SOUR?", "TRIG:INP4:LEV?", "TRIG:VID:STAN?", "TRIG:VID:FIEL?",
                                                 "TRIG:VID:LINE?", "TRIG:TYPE?"}));

    expect_stops_at_each_query(
        [](int hh) {
            int so, st, fi, li, ty;
            double lv;
            return vqscopeM_trigger_video_query(hh, &so, &lv, &st, &fi, &li, &ty);
        },
        {{"TRIG:SOUR?", "EXT"},
         {"TRIG:EXT:LEV?", "0"},
         {"TRIG:VID:STAN?", "PAL"},
         {"TRIG:VID:FIEL?", "1"},
         {"TRIG:VID:LINE?", "1"},
         {"TRIG:TYPE?", "VID"}});
}

TEST_F(TriggerModesHw, PatternLeavesTheTypeAloneAndItsQueryReportsIt) {
    // Only the mask and the truth value go out, with no TRIG:TYPE command, so the instrument stays
    // on whatever type it had. Code that needs a certain type has to set it with a separate call.
    EXPECT_EQ(vqscopeM_trigger_pattern(h, 5, 1), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:TRIG:PATT:MASK 5", "0:TRIG:PATT:TRUT 1"}));
    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger_pattern(hh, 3, 0); },
                              {"TRIG:PATT:MASK 3", "TRIG:PATT:TRUT 0"});

    clear_log(h);
    // The third reply is deliberately a type unrelated to patterns: the query passes on the type
    // the instrument reports, here EQU as 5, and does not insist on a particular one.
    replies(h, {"6", "0", "EQU"});
    int mask = kSentinel, truth = kSentinel, type = kSentinel;
    EXPECT_EQ(vqscopeM_trigger_pattern_query(h, &mask, &truth, &type), 0);
    EXPECT_EQ(mask, 6);
    EXPECT_EQ(truth, 0);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:PATT:MASK?", "TRIG:PATT:TRUT?", "TRIG:TYPE?"}));
    expect_stops_at_each_query(
        [](int hh) {
            int m, t, ty;
            return vqscopeM_trigger_pattern_query(hh, &m, &t, &ty);
        },
        {{"TRIG:PATT:MASK?", "1"}, {"TRIG:PATT:TRUT?", "1"}, {"TRIG:TYPE?", "EDGE"}});
}

TEST_F(TriggerModesHw, PulseWidthSendsTheUpperLimitBeforeTheLower) {
    // The arguments are source, level, type, lower limit and upper limit, but the upper limit is
    // sent first. With 1e-6 and 2e-6 passed in that order, HLIM must carry 2e-06 and LLIM 1e-06;
    // equal values would hide a swap.
    EXPECT_EQ(vqscopeM_trigger_pulse_width(h, 12, 0.1, 3, 1e-6, 2e-6), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:TRIG:TYPE LTH", "0:TRIG:SOUR INP3", "0:TRIG:INP3:LEV 0.1",
                                        "0:TRIG:PULS:HLIM 2e-06", "0:TRIG:PULS:LLIM 1e-06"}));
    // The type goes through the type table as given; a source without a level sets none.
    clear_log(h);
    // Type 9 has no keyword and falls back to EDGE. The aggregate does not restrict the type to
    // those that compare a width, and it sends the limits even so.
    EXPECT_EQ(vqscopeM_trigger_pulse_width(h, 0, 0.1, 9, 1e-6, 2e-6), 0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:TYPE EDGE", "TRIG:SOUR TTLT0", "TRIG:PULS:HLIM 2e-06",
                                                 "TRIG:PULS:LLIM 1e-06"}));
    // A failing upper limit is returned and the lower limit never goes out.
    clear_log(h);
    // The text only has to occur within the command: HLIM picks out TRIG:PULS:HLIM 2e-06 and
    // leaves the type, source and level commands before it to succeed.
    vqlinkctl_fail_matching(h, "HLIM", kInjected);
    EXPECT_EQ(vqscopeM_trigger_pulse_width(h, 14, 0.1, 4, 1e-6, 2e-6), kInjected);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:TYPE GTH", "TRIG:SOUR EXT", "TRIG:EXT:LEV 0.1",
                                                 "TRIG:PULS:HLIM 2e-06"}));
    vqlinkctl_fail_matching(h, nullptr, 0);

    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger_pulse_width(hh, 10, 0.5, 1, 3e-9, 4e-9); },
                              {"TRIG:TYPE IN", "TRIG:SOUR INP1", "TRIG:INP1:LEV 0.5", "TRIG:PULS:HLIM 4e-09",
                               "TRIG:PULS:LLIM 3e-09"});
}

TEST_F(TriggerModesHw, PulseWidthQueryReadsTheLowerLimitFirst) {
    // The replies follow the query order: type, source, level, lower limit, upper limit. The
    // limits are read in the opposite order to the one in which they are set, so a reply script
    // cannot be copied from the setter's command list.
    replies(h, {"GTH", "INP1", "0.7", "1e-06", "5e-06"});
    int source = kSentinel, type = kSentinel;
    double level = 0, lower = 0, upper = 0;
    EXPECT_EQ(vqscopeM_trigger_pulse_width_query(h, &source, &level, &type, &lower, &upper), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(source, 10);
    EXPECT_EQ(level, 0.7);
    EXPECT_EQ(lower, 1e-6);
    EXPECT_EQ(upper, 5e-6);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:TYPE?", "TRIG:SOUR?", "TRIG:INP1:LEV?", "TRIG:PULS:LLIM?",
                                                 "TRIG:PULS:HLIM?"}));
    expect_stops_at_each_query(
        [](int hh) {
            int so, ty;
            double lv, lo, up;
            return vqscopeM_trigger_pulse_width_query(hh, &so, &lv, &ty, &lo, &up);
        },
        {{"TRIG:TYPE?", "LTH"},
         {"TRIG:SOUR?", "INP2"},
         {"TRIG:INP2:LEV?", "0"},
         {"TRIG:PULS:LLIM?", "1e-06"},
         {"TRIG:PULS:HLIM?", "2e-06"}});
}

// ---- simulated handles ----

class TriggerModesSim : public vqtest::SimTest {
protected:
    void SetUp() override { h = open("SIM VQ7311 VXI"); }  // two inputs
    int h = -1;
};

TEST_F(TriggerModesSim, BSourceCodeIsCheckedBeforeTheSimulator) {
    // The simulator's settings live in a global object, so the source is compared with what it
    // held before the calls and not with an assumed starting value.
    int before = vqscopesim_trigger_state.b_source;
    EXPECT_EQ(vqscopeM_single_trigger_b_source(h, 19), -220);
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, -1, 0.0, 0), -220);
    EXPECT_EQ(vqscopesim_trigger_state.b_source, before);
    EXPECT_EQ(vqscopesim_trigger_state.b_enable, 1) << "the enable before the failing source stays applied";
}

TEST_F(TriggerModesSim, BTriggerRoundTrip) {
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, 11, 0.6, 1), 0);
    // The holdoff and the event count are not part of the B aggregate, neither of its setter nor
    // of its query, so they need calls of their own in both directions.
    EXPECT_EQ(vqscopeM_trigger_b_holdoff(h, 2e-6), 0);
    EXPECT_EQ(vqscopeM_trigger_b_event_count(h, 3), 0);
    int state = 0, source = 0, slope = 0, count = 0;
    double level = 0, holdoff = 0;
    EXPECT_EQ(vqscopeM_trigger_b_query(h, &state, &source, &level, &slope), 0);
    EXPECT_EQ(vqscopeM_trigger_b_holdoff_query(h, &holdoff), 0);
    EXPECT_EQ(vqscopeM_trigger_b_event_count_query(h, &count), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(source, 11);
    EXPECT_EQ(level, 0.6);
    EXPECT_EQ(slope, 1);
    EXPECT_EQ(holdoff, 2e-6);
    EXPECT_EQ(count, 3);
    // Source codes 10 to 13 are the inputs, so source 11 is element 11 - 10 = 1 of the level
    // array.
    EXPECT_EQ(vqscopesim_trigger_state.input_level[1], 0.6) << "the B trigger shares the main levels";

    // INP3, which this two-input model lacks: the level setter refuses (1) and the slope is
    // still set; its level reads 0.0. TTLT3 has no level at all: the query's last call, the
    // level, refuses with 1 and that is the aggregate's result.
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, 12, 0.9, 0), 0);
    EXPECT_EQ(vqscopesim_trigger_state.b_slope, 0);
    EXPECT_EQ(vqscopeM_trigger_b_query(h, &state, &source, &level, &slope), 0);
    EXPECT_EQ(source, 12);
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(vqscopeM_trigger_b(h, 1, 3, 0.9, 1), 0);
    EXPECT_EQ(vqscopeM_trigger_b_query(h, &state, &source, &level, &slope), 1);
    EXPECT_EQ(level, 0.0);
}

TEST_F(TriggerModesSim, VideoPatternAndPulseWidthRoundTrip) {
    // A level different from the 0.8 passed below, so that a level written despite flag 0 would
    // show up. Element 0 belongs to source 10.
    vqscopesim_trigger_state.input_level[0] = 0.25;
    // Standard 7 has no keyword. On hardware it would be sent as PAL, but a simulated handle gets
    // the code before any keyword conversion and gives back 7.
    EXPECT_EQ(vqscopeM_trigger_video(h, 10, 0.8, 7, 2, 300, 0), 0);
    EXPECT_EQ(vqscopesim_trigger_state.input_level[0], 0.25) << "no level without flag 1";
    int source = 0, standard = 0, field = 0, line = 0, type = 0;
    double level = 0;
    EXPECT_EQ(vqscopeM_trigger_video_query(h, &source, &level, &standard, &field, &line, &type), 0);
    EXPECT_EQ(source, 10);
    EXPECT_EQ(level, 0.25);
    EXPECT_EQ(standard, 7) << "the simulator keeps the code it was given";
    EXPECT_EQ(field, 2);
    EXPECT_EQ(line, 300);
    EXPECT_EQ(type, 255);
    EXPECT_EQ(vqscopeM_trigger_video(h, 10, 0.8, 1, 2, 300, 1), 0);
    EXPECT_EQ(vqscopesim_trigger_state.input_level[0], 0.8);

    EXPECT_EQ(vqscopeM_trigger_pattern(h, 9, 1), 0);
    int mask = 0, truth = 0;
    EXPECT_EQ(vqscopeM_trigger_pattern_query(h, &mask, &truth, &type), 0);
    EXPECT_EQ(mask, 9);
    EXPECT_EQ(truth, 1);
    EXPECT_EQ(type, 255) << "the pattern trigger leaves the type alone";

    // The lower limit of 5e-6 is above the upper one of 1e-6 on purpose: neither the call nor the
    // simulator orders or rejects them. Source 14 also takes the level through the external input
    // and not through the input array.
    EXPECT_EQ(vqscopeM_trigger_pulse_width(h, 14, -0.3, 6, 5e-6, 1e-6), 0);
    double lower = 0, upper = 0;
    EXPECT_EQ(vqscopeM_trigger_pulse_width_query(h, &source, &level, &type, &lower, &upper), 0);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(source, 14);
    EXPECT_EQ(level, -0.3);
    EXPECT_EQ(lower, 5e-6) << "the limits are not checked against each other";
    EXPECT_EQ(upper, 1e-6);
}

}  // namespace
