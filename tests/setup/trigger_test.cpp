// Main trigger: commands and replies on hardware, conversions, the fiducial models, the
// aggregates' orders and early stops, and the routing of simulated handles.
#include <cstring>

#include "trigger_fixture.hpp"

namespace {

using trigtest::kInjected;
using trigtest::kSentinel;
using vqtest::Row;
using trigtest::TriggerHw;

// ---- single settings ----

const Row kSetters[] = {
    {"source 0", [](int h) { return vqscopeM_single_trigger_source(h, 0); }, "0:TRIG:SOUR TTLT0"},
    {"source 14", [](int h) { return vqscopeM_single_trigger_source(h, 14); }, "0:TRIG:SOUR EXT"},
    {"source 18", [](int h) { return vqscopeM_single_trigger_source(h, 18); }, "0:TRIG:SOUR IMM"},
    {"level 10", [](int h) { return vqscopeM_single_trigger_level(h, 10, -1.5); }, "0:TRIG:INP1:LEV -1.5"},
    {"level 12", [](int h) { return vqscopeM_single_trigger_level(h, 12, 0.25); }, "0:TRIG:INP3:LEV 0.25"},
    {"level 13", [](int h) { return vqscopeM_single_trigger_level(h, 13, 2e-3); }, "0:TRIG:INP4:LEV 0.002"},
    {"level 14", [](int h) { return vqscopeM_single_trigger_level(h, 14, 2.0); }, "0:TRIG:EXT:LEV 2"},
    {"slope 1", [](int h) { return vqscopeM_single_trigger_slope(h, 1); }, "0:TRIG:SLOP NEG"},
    {"slope 0", [](int h) { return vqscopeM_single_trigger_slope(h, 0); }, "0:TRIG:SLOP POS"},
    {"slope 2", [](int h) { return vqscopeM_single_trigger_slope(h, 2); }, "0:TRIG:SLOP POS"},
    {"slope -1", [](int h) { return vqscopeM_single_trigger_slope(h, -1); }, "0:TRIG:SLOP POS"},
    {"holdoff", [](int h) { return vqscopeM_single_trigger_holdoff(h, 1e-6); }, "0:TRIG:HOLD 1e-06"},
    {"event count", [](int h) { return vqscopeM_single_trigger_event_count(h, 3); }, "0:TRIG:ECO 3"},
    {"event count -2", [](int h) { return vqscopeM_single_trigger_event_count(h, -2); }, "0:TRIG:ECO -2"},
    {"impedance", [](int h) { return vqscopeM_single_trigger_impedance(h, 1e6); }, "0:TRIG:EXT:IMP 1e+06"},
    {"noise rejection 11",
     [](int h) { return vqscopeM_trigger_noise_rejection_state(h, 11, 1); }, "0:TRIG:INP2:NREJ 1"},
    {"noise rejection 13",
     [](int h) { return vqscopeM_trigger_noise_rejection_state(h, 13, 0); }, "0:TRIG:INP4:NREJ 0"},
    {"noise rejection 14",
     [](int h) { return vqscopeM_trigger_noise_rejection_state(h, 14, 1); }, "0:TRIG:EXT:NREJ 1"},
    {"glitch limit", [](int h) { return vqscopeM_trigger_glitch_limit(h, 2e-9); }, "0:TRIG:GLIT:LLIM 2e-09"},
};

// The level and noise rejection calls take a source code that picks the command path: 10 to 13
// become INP1 to INP4 and 14 becomes EXT. Slopes other than 1 go out as POS, as 0, 2 and -1 show.
// The event count is sent signed, so -2 stays -2, and 1e6 is written as 1e+06.
TEST_F(TriggerHw, SettersSendTheirCommand) {
    run_rows(h, kSetters);
}

// Codes 0 to 7 and 255 have keywords of their own. 8 and 254 are the neighbours just outside, and
// with -1 they must be sent as EDGE and not be refused; this differs from source codes, where an
// unknown value gives -220.
TEST_F(TriggerHw, TypeKeywordsAndTheEdgeFallback) {
    const Row rows[] = {
        {"0", [](int h) { return vqscopeM_single_trigger_type(h, 0); }, "0:TRIG:TYPE EDGE"},
        {"1", [](int h) { return vqscopeM_single_trigger_type(h, 1); }, "0:TRIG:TYPE IN"},
        {"2", [](int h) { return vqscopeM_single_trigger_type(h, 2); }, "0:TRIG:TYPE OUT"},
        {"3", [](int h) { return vqscopeM_single_trigger_type(h, 3); }, "0:TRIG:TYPE LTH"},
        {"4", [](int h) { return vqscopeM_single_trigger_type(h, 4); }, "0:TRIG:TYPE GTH"},
        {"5", [](int h) { return vqscopeM_single_trigger_type(h, 5); }, "0:TRIG:TYPE EQU"},
        {"6", [](int h) { return vqscopeM_single_trigger_type(h, 6); }, "0:TRIG:TYPE NEQ"},
        {"7", [](int h) { return vqscopeM_single_trigger_type(h, 7); }, "0:TRIG:TYPE GLIT"},
        {"255", [](int h) { return vqscopeM_single_trigger_type(h, 255); }, "0:TRIG:TYPE VID"},
        {"8", [](int h) { return vqscopeM_single_trigger_type(h, 8); }, "0:TRIG:TYPE EDGE"},
        {"254", [](int h) { return vqscopeM_single_trigger_type(h, 254); }, "0:TRIG:TYPE EDGE"},
        {"-1", [](int h) { return vqscopeM_single_trigger_type(h, -1); }, "0:TRIG:TYPE EDGE"},
    };
    run_rows(h, rows);

    // A short name for the query function, to keep the rows below readable. The fallback works in
    // one direction only: reading needs one of these nine keywords, and the rows with EDGES and
    // vid further down end in an error and not in 0.
    constexpr auto type = vqscopeM_single_trigger_type_query;
    run_rows(h, {
        {"EDGE", type, "1:TRIG:TYPE?", "EDGE", "0"},
        {"IN", type, "1:TRIG:TYPE?", "IN", "1"},
        {"OUT", type, "1:TRIG:TYPE?", "OUT", "2"},
        {"LTH", type, "1:TRIG:TYPE?", "LTH", "3"},
        {"GTH", type, "1:TRIG:TYPE?", "GTH", "4"},
        {"EQU", type, "1:TRIG:TYPE?", "EQU", "5"},
        {"NEQ", type, "1:TRIG:TYPE?", "NEQ", "6"},
        {"GLIT", type, "1:TRIG:TYPE?", "GLIT", "7"},
        {"VID", type, "1:TRIG:TYPE?", "VID", "255"},
    });
}

// Queries that need a source code are wrapped in a lambda that fixes it, so they fit the
// handle-and-output shape of a row. The source also shapes the command: 13 asks TRIG:INP4:LEV? and
// 14 asks TRIG:EXT:LEV?. Numbers may come back in another notation, such as 1.25E+00 for 1.25.
const Row kQueries[] = {
    {"source EXT", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "EXT", "14"},
    {"source INP3", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "INP3", "12"},
    {"source TTLT0", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "TTLT0", "0"},
    {"level 10", [](int h, double *o) { return vqscopeM_single_trigger_level_query(h, 10, o); },
     "1:TRIG:INP1:LEV?", "-0.5", "-0.5"},
    {"level 13", [](int h, double *o) { return vqscopeM_single_trigger_level_query(h, 13, o); },
     "1:TRIG:INP4:LEV?", "0.75", "0.75"},
    {"level 14", [](int h, double *o) { return vqscopeM_single_trigger_level_query(h, 14, o); },
     "1:TRIG:EXT:LEV?", "1.25E+00", "1.25"},
    {"slope NEG", vqscopeM_single_trigger_slope_query, "1:TRIG:SLOP?", "NEG", "1"},
    {"slope POS", vqscopeM_single_trigger_slope_query, "1:TRIG:SLOP?", "POS", "0"},
    {"holdoff", vqscopeM_single_trigger_holdoff_query, "1:TRIG:HOLD?", "2.5e-07", "2.5e-7"},
    {"event count", vqscopeM_single_trigger_event_count_query, "1:TRIG:ECO?", "12", "12"},
    {"impedance", vqscopeM_single_trigger_impedance_query, "1:TRIG:EXT:IMP?", "50", "50"},
    {"noise rejection 12",
     [](int h, double *o) {
         // The query delivers an int while the lambda has to fill a double, so the value goes
         // through a local variable. It starts at the sentinel: if the query wrote nothing, -12345
         // would be copied out and the row would fail.
         int v = kSentinel;
         int s = vqscopeM_trigger_noise_rejection_state_query(h, 12, &v);
         *o = v;
         return s;
     },
     "1:TRIG:INP3:NREJ?", "1", "1"},
    {"noise rejection 14",
     [](int h, double *o) {
         // The expected value is 0 here, so a local starting at 0 would let the row pass even if
         // the query never wrote to it.
         int v = kSentinel;
         int s = vqscopeM_trigger_noise_rejection_state_query(h, 14, &v);
         *o = v;
         return s;
     },
     "1:TRIG:EXT:NREJ?", "0", "0"},
    {"glitch limit", vqscopeM_trigger_glitch_limit_query, "1:TRIG:GLIT:LLIM?", "4e-09", "4e-9"},
    {"analog location", vqscopeM_trigger_analog_location_query, "1:TRIG:ALOC?", "0.3", "0.3"},
};

TEST_F(TriggerHw, QueriesReadTheirReply) {
    run_rows(h, kQueries);
}

TEST_F(TriggerHw, KeywordRepliesMatchOnlyWholeExactKeywords) {
    run_rows(h, {
        {"ext", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "ext", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"EXT1", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "EXT1", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"INP", vqscopeM_single_trigger_source_query, "1:TRIG:SOUR?", "INP", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"pos", vqscopeM_single_trigger_slope_query, "1:TRIG:SLOP?", "pos", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"POSITIVE", vqscopeM_single_trigger_slope_query, "1:TRIG:SLOP?", "POSITIVE", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"NE", vqscopeM_single_trigger_slope_query, "1:TRIG:SLOP?", "NE", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"EDGES", vqscopeM_single_trigger_type_query, "1:TRIG:TYPE?", "EDGES", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"vid", vqscopeM_single_trigger_type_query, "1:TRIG:TYPE?", "vid", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"I", vqscopeM_single_trigger_type_query, "1:TRIG:TYPE?", "I", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
    });
}

// Goes through three ways a read can fail: no reply at all, a reply that does not parse, and an
// error injected on the query. In the three cases the lower layer's status must come back as it
// is, with the caller's variable unchanged.
TEST_F(TriggerHw, AFailedReadLeavesTheOutputAlone) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    // No reply scripted: the stand-in times out and its status comes back unchanged.
    int source = kSentinel;
    int status = vqscopeM_single_trigger_source_query(h, &source);
    EXPECT_EQ(status, VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(source, kSentinel);
    // Starts at 7.0 and not at 0, because 0.0 is the value the query itself writes for sources
    // without a level and would hide such a write.
    double level = 7.0;
    reply(h, "not a number");
    EXPECT_EQ(vqscopeM_single_trigger_level_query(h, 14, &level), VQLINK_ERR_PARSE);
    EXPECT_EQ(level, 7.0);
    int count = kSentinel;
    vqlinkctl_fail_matching(h, "TRIG:ECO?", kInjected);
    EXPECT_EQ(vqscopeM_single_trigger_event_count_query(h, &count), kInjected);
    EXPECT_EQ(count, kSentinel);
}

// The setter table sends -2 with its sign, yet the reply is read with %u, the last column of the
// row. The B trigger's count is read with %d, so the two queries cannot simply share one reading
// routine without changing one of them.
TEST_F(TriggerHw, EventCountGoesOutSignedAndIsReadUnsigned) {
    run_row(h, {"event count", vqscopeM_single_trigger_event_count_query, "1:TRIG:ECO?", "3", "3", 0, "%u"});
}

TEST_F(TriggerHw, SourcesWithoutALevelOfTheirOwnAskNothing) {
    // Samples from both sides of the codes that have a level, 10 to 14, together with 19 and -1,
    // which are no source codes at all. The level and noise rejection calls do not tell these two
    // groups apart: both give status 0, where the source setter would return -220 for 19 and -1.
    for (int source : {0, 5, 9, 15, 16, 17, 18, 19, -1}) {
        SCOPED_TRACE(source);
        clear_log(h);
        EXPECT_EQ(vqscopeM_single_trigger_level(h, source, 1.0), 0);
        // 9.0 makes it visible that the query writes 0.0 itself. The noise rejection query below
        // behaves differently: it also returns 0 but leaves its output as it was, so its caller
        // has to give the variable a value beforehand.
        double level = 9.0;
        EXPECT_EQ(vqscopeM_single_trigger_level_query(h, source, &level), 0);
        EXPECT_EQ(level, 0.0) << "a source without a level reads 0";
        EXPECT_EQ(vqscopeM_trigger_noise_rejection_state(h, source, 1), 0);
        int state = kSentinel;
        EXPECT_EQ(vqscopeM_trigger_noise_rejection_state_query(h, source, &state), 0);
        EXPECT_EQ(state, kSentinel) << "noise rejection of such a source is left alone";
        // Checked inside the loop, after clear_log at its top, so a failure is reported with the
        // source code that caused it. It covers the two setters and the two queries together.
        EXPECT_TRUE(ops(h).empty());
    }
}

TEST_F(TriggerHw, SourceCodesOutsideTheTableAreRefusedBeforeSending) {
    // 19 is just past the last code, 18 for IMM. 255 is a valid trigger type but not a source, so
    // a mix-up of the two tables would show here.
    for (int source : {19, -1, 255}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(vqscopeM_single_trigger_source(h, source), -220);
    }
    EXPECT_TRUE(ops(h).empty());
}

// ---- fiducial: five models have one; the others ignore the calls ----

TEST_F(TriggerHw, FiducialOnTheModelsThatHaveOne) {
    relax_exchange("the faults and results are checked, not every command sent");
    int n = 0;
    // These are the five model codes for which the calls reach the instrument. They do not form
    // one range: 0x12010203 lies between two of them and is among the models without a fiducial in
    // the next test, so the check has to name the models one by one.
    for (uint32_t model : {0x12000101u, 0x12000102u, 0x12010201u, 0x12010202u, 0x12010204u}) {
        SCOPED_TRACE(model);
        // The counter gives each model an address of its own, PXI1::1::INSTR for the first, so
        // five separate handles are opened.
        int f = open(model, "PXI1::" + std::to_string(++n) + "::INSTR");
        EXPECT_EQ(vqscopeM_fiducial_source(f, 11), 0);
        EXPECT_EQ(vqscopeM_fiducial_state(f, 6, 1), 0);  // CALC3 names input 3
        EXPECT_EQ(vqscopeM_fiducial_state(f, 0, 0), 0);
        reply(f, "ECLT1");
        int source = kSentinel;
        EXPECT_EQ(vqscopeM_fiducial_source_query(f, &source), 0);
        EXPECT_EQ(source, 9);
        reply(f, "1");
        int state = kSentinel;
        // The same number means different things in the two calls. As a source, 11 is INP2; as a
        // channel index it is INP4. The three indices used here fit index modulo 4 plus 1: 0 gives
        // INP1, 6 gives INP3 and 11 gives INP4.
        EXPECT_EQ(vqscopeM_fiducial_state_query(f, 11, &state), 0);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(sent_with_flags(f), (std::vector<std::string>{"0:TRIG:FID:SOUR INP2", "0:INP3:FID 1", "0:INP1:FID 0",
                                                                "1:TRIG:FID:SOUR?", "1:INP4:FID?"}));

        clear_log(f);
        EXPECT_EQ(vqscopeM_fiducial_source(f, 19), -220);
        EXPECT_EQ(vqscopeM_fiducial_source(f, -1), -220);
        EXPECT_TRUE(ops(f).empty());
        reply(f, "eclt1");
        // Set back to the sentinel because the variable still holds 9 from the successful query;
        // otherwise the check after the failed one would have to compare with that leftover.
        source = kSentinel;
        EXPECT_EQ(vqscopeM_fiducial_source_query(f, &source), -902);
        EXPECT_EQ(source, kSentinel);
    }
}

TEST_F(TriggerHw, FiducialIsIgnoredByEveryOtherModel) {
    int n = 0;
    // Picked close to the five models that have a fiducial: 0x12000100 and 0x12000103 enclose one
    // pair, while 0x12010200, 0x12010203 and 0x12010205 are the neighbours of the others. A check
    // by range or by a masked part of the code would let some of them through.
    for (uint32_t model : {0x12000201u, 0x12000100u, 0x12000103u, 0x12010200u, 0x12010203u, 0x12010205u}) {
        SCOPED_TRACE(model);
        int f = open(model, "PXI2::" + std::to_string(++n) + "::INSTR");
        EXPECT_EQ(vqscopeM_fiducial_source(f, 11), 0);
        EXPECT_EQ(vqscopeM_fiducial_source(f, 19), 0) << "no conversion where there is no fiducial";
        EXPECT_EQ(vqscopeM_fiducial_state(f, 6, 1), 0);
        // The queries return 0 without writing, so the status alone does not tell a caller whether
        // a value was read. Callers have to initialise their variables before asking a model that
        // may have no fiducial.
        int source = kSentinel, state = kSentinel;
        EXPECT_EQ(vqscopeM_fiducial_source_query(f, &source), 0);
        EXPECT_EQ(vqscopeM_fiducial_state_query(f, 2, &state), 0);
        EXPECT_EQ(source, kSentinel);
        EXPECT_EQ(state, kSentinel);
        EXPECT_TRUE(ops(f).empty());
    }
}

// ---- aggregates ----

TEST_F(TriggerHw, EdgeTriggerSetsLevelTypeSourceSlopeInThatOrder) {
    // The arguments are source, level and slope. The level goes out first, before the instrument
    // is switched to EDGE and to the new source, and the type is always EDGE in this call.
    EXPECT_EQ(vqscopeM_trigger(h, 12, 0.3, 1), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:TRIG:INP3:LEV 0.3", "0:TRIG:TYPE EDGE",
                                                            "0:TRIG:SOUR INP3", "0:TRIG:SLOP NEG"}));
    clear_log(h);
    // Source 16 has no level, so the value 0.3 is dropped without an error and the sequence starts
    // with the type.
    EXPECT_EQ(vqscopeM_trigger(h, 16, 0.3, 0), 0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:TYPE EDGE", "TRIG:SOUR MAN", "TRIG:SLOP POS"}));

    // Source 14 brings in the level command, which makes four sends and four rounds. Slope 2 shows
    // the fallback to POS inside the aggregate as well.
    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger(hh, 14, -0.1, 2); },
                              {"TRIG:EXT:LEV -0.1", "TRIG:TYPE EDGE", "TRIG:SOUR EXT", "TRIG:SLOP POS"});
}

TEST_F(TriggerHw, EdgeTriggerWithAnUnknownSourceStopsAtTheSource) {
    // The level of an unknown source is no error; the type goes out before the source fails.
    EXPECT_EQ(vqscopeM_trigger(h, 19, 0.3, 1), -220);
    // The slope is never reached, and the type is not put back: after -220 the instrument is on
    // EDGE with its former source and slope.
    EXPECT_EQ(sent(h), std::vector<std::string>{"TRIG:TYPE EDGE"});
}

TEST_F(TriggerHw, EdgeTriggerQueryReadsTheLevelOfTheSourceJustRead) {
    // The queries run source, slope, level, type, while the outputs are passed as source, level,
    // slope, type. The level has to come after the source, since INP2 in the first reply is what
    // makes the third query TRIG:INP2:LEV?.
    replies(h, {"INP2", "NEG", "0.5", "GLIT"});
    int source = kSentinel, slope = kSentinel, type = kSentinel;
    double level = kSentinel;
    EXPECT_EQ(vqscopeM_trigger_query(h, &source, &level, &slope, &type), 0);
    EXPECT_EQ(source, 11);
    EXPECT_EQ(slope, 1);
    EXPECT_EQ(level, 0.5);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:TRIG:SOUR?", "1:TRIG:SLOP?", "1:TRIG:INP2:LEV?", "1:TRIG:TYPE?"}));

    clear_log(h);
    // One reply fewer, because MAN has no level to ask for. If the level were asked after all, it
    // would take VID as its reply; the check for zero pending replies at the end confirms that the
    // three were used up.
    replies(h, {"MAN", "POS", "VID"});
    EXPECT_EQ(vqscopeM_trigger_query(h, &source, &level, &slope, &type), 0);
    EXPECT_EQ(source, 16);
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(type, 255);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:SOUR?", "TRIG:SLOP?", "TRIG:TYPE?"}));
    EXPECT_EQ(pending(h), 0u);
}

TEST_F(TriggerHw, EdgeTriggerQueryStopsAtTheFirstFailure) {
    expect_stops_at_each_query(
        [](int hh) {
            int source, slope, type;
            double level;
            return vqscopeM_trigger_query(hh, &source, &level, &slope, &type);
        },
        {{"TRIG:SOUR?", "EXT"}, {"TRIG:SLOP?", "POS"}, {"TRIG:EXT:LEV?", "1"}, {"TRIG:TYPE?", "EDGE"}});

    // A slope keyword that matches nothing ends it too, before the level is asked.
    clear_log(h);
    // These queued replies have to win over the fixed answers the stop checks above left for the
    // same queries, where the source was EXT. Source 10 below confirms it.
    replies(h, {"INP1", "RISING"});
    int source = kSentinel, slope = kSentinel, type = kSentinel;
    double level = 3.0;
    EXPECT_EQ(vqscopeM_trigger_query(h, &source, &level, &slope, &type), -902);
    // Outputs are filled one at a time as the replies arrive. After a failure those before it are
    // new, here the source, and those after it keep their old values, so a caller must not use the
    // set as a whole when the status is not 0.
    EXPECT_EQ(source, 10);
    EXPECT_EQ(slope, kSentinel);
    EXPECT_EQ(level, 3.0);
    EXPECT_EQ(type, kSentinel);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"TRIG:SOUR?", "TRIG:SLOP?"}));
}

TEST_F(TriggerHw, HoldoffAndExternalInputPairs) {
    EXPECT_EQ(vqscopeM_trigger_holdoff(h, 1e-3, 5), 0);
    // The external input's level is sent as TRIG:EXT:LEV, the same command that source 14 uses in
    // the level setter. Configuring the external input therefore also changes the level of a
    // trigger on EXT.
    EXPECT_EQ(vqscopeM_input_external(h, 1.5, 50.0), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:TRIG:HOLD 0.001", "0:TRIG:ECO 5",
                                                            "0:TRIG:EXT:LEV 1.5", "0:TRIG:EXT:IMP 50"}));
    clear_log(h);
    // Four replies for two calls in a row: the first two belong to the holdoff query, the last two
    // to the external input query. One log then holds both exchanges.
    replies(h, {"2e-05", "7", "-0.25", "1e+06"});
    double holdoff = 0, level = 0, impedance = 0;
    int count = 0;
    EXPECT_EQ(vqscopeM_trigger_holdoff_query(h, &holdoff, &count), 0);
    EXPECT_EQ(vqscopeM_input_external_query(h, &level, &impedance), 0);
    EXPECT_EQ(holdoff, 2e-5);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(level, -0.25);
    EXPECT_EQ(impedance, 1e6);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:TRIG:HOLD?", "1:TRIG:ECO?", "1:TRIG:EXT:LEV?", "1:TRIG:EXT:IMP?"}));

    expect_stops_at_each_send([](int hh) { return vqscopeM_trigger_holdoff(hh, 0.0, 1); }, {"TRIG:HOLD 0", "TRIG:ECO 1"});
    expect_stops_at_each_send([](int hh) { return vqscopeM_input_external(hh, 0.5, 1e6); },
                              {"TRIG:EXT:LEV 0.5", "TRIG:EXT:IMP 1e+06"});
    expect_stops_at_each_query(
        [](int hh) {
            // Left without a value on purpose; only the status and the queries sent are checked.
            double holdoff;
            int count;
            return vqscopeM_trigger_holdoff_query(hh, &holdoff, &count);
        },
        {{"TRIG:HOLD?", "0"}, {"TRIG:ECO?", "1"}});
    expect_stops_at_each_query(
        [](int hh) {
            double level, impedance;
            return vqscopeM_input_external_query(hh, &level, &impedance);
        },
        {{"TRIG:EXT:LEV?", "0"}, {"TRIG:EXT:IMP?", "50"}});
}

// ---- simulated handles ----

class TriggerSim : public vqtest::SimTest {
protected:
    // Four inputs are needed because the tests below use source 13, the fourth one; the two-input
    // model in trigger_b_test.cpp refuses to store a level even for source 12.
    void SetUp() override { h = open("SIM VQ7312 VXI"); }  // four inputs
    int h = -1;
};

TEST_F(TriggerSim, SourceCodesAreCheckedBeforeTheSimulator) {
    int before = vqscopesim_trigger_state.source;
    EXPECT_EQ(vqscopeM_single_trigger_source(h, 19), -220);
    EXPECT_EQ(vqscopeM_single_trigger_source(h, -1), -220);
    EXPECT_EQ(vqscopesim_trigger_state.source, before);
    // The aggregate reports -220 from the source step. The level step before it, which for a
    // missing level gives 1 on a simulated handle, does not decide the result.
    EXPECT_EQ(vqscopeM_trigger(h, 19, 0.1, 0), -220);
}

TEST_F(TriggerSim, SettingsArriveUnconvertedAndReadBack) {
    EXPECT_EQ(vqscopeM_single_trigger_source(h, 17), 0);
    // Slope 2 and type 8 have no keyword. On hardware they would be sent as POS and EDGE, but the
    // simulator receives the plain numbers and returns them, so a round trip here says nothing
    // about the keyword fallback.
    EXPECT_EQ(vqscopeM_single_trigger_slope(h, 2), 0);
    EXPECT_EQ(vqscopeM_single_trigger_type(h, 8), 0);
    EXPECT_EQ(vqscopeM_single_trigger_holdoff(h, 3e-6), 0);
    EXPECT_EQ(vqscopeM_single_trigger_event_count(h, 4), 0);
    EXPECT_EQ(vqscopeM_single_trigger_impedance(h, 1e6), 0);
    EXPECT_EQ(vqscopeM_trigger_glitch_limit(h, 5e-9), 0);
    EXPECT_EQ(vqscopeM_trigger_noise_rejection_state(h, 13, 1), 0);
    const auto &t = vqscopesim_trigger_state;
    EXPECT_EQ(t.source, 17);
    EXPECT_EQ(t.slope, 2) << "the simulator stores the value, not its keyword";
    EXPECT_EQ(t.type, 8);
    EXPECT_EQ(t.holdoff, 3e-6);
    EXPECT_EQ(t.event_count, 4);
    EXPECT_EQ(vqscopesim_ext_input_impedance, 1e6);
    EXPECT_EQ(t.glitch_limit, 5e-9);
    // Source 13 is the fourth input, so its element is 13 - 10 = 3.
    EXPECT_EQ(t.input_noise_rejection[3], 1);

    int source = 0, slope = 0, type = 0, count = 0, nrej = 0;
    double holdoff = 0, impedance = 0, glitch = 0, location = 0;
    EXPECT_EQ(vqscopeM_single_trigger_source_query(h, &source), 0);
    EXPECT_EQ(vqscopeM_single_trigger_slope_query(h, &slope), 0);
    EXPECT_EQ(vqscopeM_single_trigger_type_query(h, &type), 0);
    EXPECT_EQ(vqscopeM_single_trigger_holdoff_query(h, &holdoff), 0);
    EXPECT_EQ(vqscopeM_single_trigger_event_count_query(h, &count), 0);
    EXPECT_EQ(vqscopeM_single_trigger_impedance_query(h, &impedance), 0);
    EXPECT_EQ(vqscopeM_trigger_glitch_limit_query(h, &glitch), 0);
    EXPECT_EQ(vqscopeM_trigger_noise_rejection_state_query(h, 13, &nrej), 0);
    EXPECT_EQ(vqscopeM_trigger_analog_location_query(h, &location), 0);
    EXPECT_EQ(source, 17);
    EXPECT_EQ(slope, 2);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(holdoff, 3e-6);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(impedance, 1e6);
    EXPECT_EQ(glitch, 5e-9);
    EXPECT_EQ(nrej, 1);
    // Nothing in this test sets the location; 0.5 is the value the simulator supplies by itself.
    EXPECT_EQ(location, 0.5);
}

TEST_F(TriggerSim, SourcesWithoutALevelGoToTheSimulatorToo) {
    // Hardware answers 0 for these without asking; the simulator refuses them.
    double level = 9.0;
    EXPECT_EQ(vqscopeM_single_trigger_level_query(h, 0, &level), 1);
    // The query writes 0.0 even though it refuses with 1. The output thus agrees with hardware for
    // such a source, and only the status differs.
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(vqscopeM_single_trigger_level(h, 16, 1.0), 1);
    EXPECT_EQ(vqscopeM_trigger_noise_rejection_state(h, 18, 1), 1);
}

TEST_F(TriggerSim, FiducialSourceAndStateGoToTheSimulatorAsPassed) {
    EXPECT_EQ(vqscopeM_fiducial_source(h, 19), 0) << "no conversion on a simulated instrument";
    // The same 19 gives -220 on a hardware model with a fiducial, because there it must become a
    // keyword first.
    EXPECT_EQ(vqscopesim_fiducial.source, 19);
    int source = 0;
    EXPECT_EQ(vqscopeM_fiducial_source_query(h, &source), 0);
    EXPECT_EQ(source, 19);

    // Index 3 is stored in element 3. On hardware index 6 is mapped to INP3, but the simulator is
    // given 6 itself and refuses it with 1, as it does 7.
    EXPECT_EQ(vqscopeM_fiducial_state(h, 3, 1), 0);
    EXPECT_EQ(vqscopesim_fiducial.state[3], 1);
    // The channel index reaches the simulator as it is, not as an input number.
    EXPECT_EQ(vqscopeM_fiducial_state(h, 6, 1), 1);
    int state = kSentinel;
    EXPECT_EQ(vqscopeM_fiducial_state_query(h, 7, &state), 1);
    // Unlike the level query, a refused fiducial query leaves the output as it was.
    EXPECT_EQ(state, kSentinel);
}

TEST_F(TriggerSim, AggregatesRoundTrip) {
    EXPECT_EQ(vqscopeM_trigger(h, 13, 0.3, 1), 0);
    // The type starts at -1 because the expected edge type is 0; starting at 0 would hide a query
    // that never wrote it.
    int source = 0, slope = 0, type = -1;
    double level = 0;
    EXPECT_EQ(vqscopeM_trigger_query(h, &source, &level, &slope, &type), 0);
    EXPECT_EQ(source, 13);
    EXPECT_EQ(level, 0.3);
    EXPECT_EQ(slope, 1);
    EXPECT_EQ(type, 0);

    // A source without a level: the simulator refuses the level (1) and the rest goes on.
    EXPECT_EQ(vqscopeM_single_trigger_type(h, 3), 0);
    EXPECT_EQ(vqscopeM_trigger(h, 16, 0.7, 0), 0);
    EXPECT_EQ(vqscopesim_trigger_state.source, 16);
    EXPECT_EQ(vqscopesim_trigger_state.type, 0);
    EXPECT_EQ(vqscopesim_trigger_state.slope, 0);

    EXPECT_EQ(vqscopeM_trigger_holdoff(h, 1e-4, 9), 0);
    EXPECT_EQ(vqscopeM_input_external(h, -0.4, 1e6), 0);
    double holdoff = 0, ext = 0, impedance = 0;
    int count = 0;
    EXPECT_EQ(vqscopeM_trigger_holdoff_query(h, &holdoff, &count), 0);
    EXPECT_EQ(vqscopeM_input_external_query(h, &ext, &impedance), 0);
    EXPECT_EQ(holdoff, 1e-4);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(ext, -0.4);
    // The external input has no level of its own in the simulator either: the pair call writes the
    // trigger's external level, the one source 14 uses.
    EXPECT_EQ(vqscopesim_trigger_state.ext_level, -0.4);
    EXPECT_EQ(impedance, 1e6);
}

}  // namespace
