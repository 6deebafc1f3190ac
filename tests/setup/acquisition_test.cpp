// Acquisition type, averaging, continuous state, sweep mode, views and arming on hardware
// handles, and the aggregates.
#include <chrono>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

// Checks the acquisition, sweep, view and arming calls by comparing the exact commands they send,
// and the values they return, with expected text. Each test opens a hardware handle, queues
// replies or sets a fault where it needs one, makes the call and then reads the log of what was
// sent. In the tables, a command starts with 0: when it is a setting and 1: when it is a query;
// lists compared with sent() leave that digit out. The log grows during a test, so clear_log
// separates one call's commands from the next.
class AcquisitionTest : public vqtest::HardwareTest {};

using vqtest::Row;

constexpr uint32_t kModel = 0x12000201;

using Commands = std::vector<std::string>;

// Commands are listed in sending order: a type other than 0 switches averaging on first and then
// sends its keyword. Unknown values are not refused here but fall to a default: types 9 and -1
// become SCAL, sweep 5 becomes NORM and polarity 5 becomes POS. The views lean the other way: only
// 1 selects SEGM or MAX, and 5 counts as 0.
TEST_F(AcquisitionTest, SettersSendTheirKeywordsAndValues) {
    const Row rows[] = {
        {"type 0", [](int h) { return vqscopeM_single_acquisition_type(h, 0); }, {"0:AVER:STAT 0"}},
        {"type 1", [](int h) { return vqscopeM_single_acquisition_type(h, 1); }, {"0:AVER:STAT 1", "0:AVER:TYPE SCAL"}},
        {"type 2", [](int h) { return vqscopeM_single_acquisition_type(h, 2); }, {"0:AVER:STAT 1", "0:AVER:TYPE ENV"}},
        {"type 3", [](int h) { return vqscopeM_single_acquisition_type(h, 3); }, {"0:AVER:STAT 1", "0:AVER:TYPE PDET"}},
        {"type 4", [](int h) { return vqscopeM_single_acquisition_type(h, 4); }, {"0:AVER:STAT 1", "0:AVER:TYPE HRES"}},
        {"type 5", [](int h) { return vqscopeM_single_acquisition_type(h, 5); }, {"0:AVER:STAT 1", "0:AVER:TYPE FAST"}},
        {"type 16", [](int h) { return vqscopeM_single_acquisition_type(h, 16); }, {"0:AVER:STAT 1", "0:AVER:TYPE ETIM"}},
        {"type 9", [](int h) { return vqscopeM_single_acquisition_type(h, 9); }, {"0:AVER:STAT 1", "0:AVER:TYPE SCAL"}},
        {"type -1", [](int h) { return vqscopeM_single_acquisition_type(h, -1); }, {"0:AVER:STAT 1", "0:AVER:TYPE SCAL"}},
        {"average", [](int h) { return vqscopeM_single_acquisition_average(h, 1); }, {"0:AVER:STAT 1"}},
        {"count", [](int h) { return vqscopeM_single_acquisition_count(h, 64); }, {"0:AVER:COUN 64"}},
        {"continuous", [](int h) { return vqscopeM_single_acquisition_continuous(h, 1); }, {"0:INIT:CONT 1"}},
        {"sweep 0", [](int h) { return vqscopeM_single_trigger_mode(h, 0); }, {"0:SWE:MODE AUTO"}},
        {"sweep 1", [](int h) { return vqscopeM_single_trigger_mode(h, 1); }, {"0:SWE:MODE NORM"}},
        {"sweep 5", [](int h) { return vqscopeM_single_trigger_mode(h, 5); }, {"0:SWE:MODE NORM"}},
        {"arm source 0", [](int h) { return vqscopeM_single_arm_source(h, 0); }, {"0:ARM:SOUR TTLT0"}},
        {"arm source 11", [](int h) { return vqscopeM_single_arm_source(h, 11); }, {"0:ARM:SOUR INP2"}},
        {"arm source 18", [](int h) { return vqscopeM_single_arm_source(h, 18); }, {"0:ARM:SOUR IMM"}},
        {"arm polarity 0", [](int h) { return vqscopeM_single_arm_polarity(h, 0); }, {"0:ARM:POL NEG"}},
        {"arm polarity 1", [](int h) { return vqscopeM_single_arm_polarity(h, 1); }, {"0:ARM:POL POS"}},
        {"arm polarity 5", [](int h) { return vqscopeM_single_arm_polarity(h, 5); }, {"0:ARM:POL POS"}},
        {"average view 1", [](int h) { return vqscopeM_average_view(h, 1); }, {"0:AVER:VIEW SEGM"}},
        {"average view 0", [](int h) { return vqscopeM_average_view(h, 0); }, {"0:AVER:VIEW AVER"}},
        {"average view 5", [](int h) { return vqscopeM_average_view(h, 5); }, {"0:AVER:VIEW AVER"}},
        {"envelope view 1", [](int h) { return vqscopeM_envelope_view(h, 1); }, {"0:AVER:ENV:VIEW MAX"}},
        {"envelope view 0", [](int h) { return vqscopeM_envelope_view(h, 0); }, {"0:AVER:ENV:VIEW MIN"}},
        {"envelope view 5", [](int h) { return vqscopeM_envelope_view(h, 5); }, {"0:AVER:ENV:VIEW MIN"}},
    };
    int h = open(kModel);
    run_rows(h, rows);
}

// These wrappers give the keyword queries one plain signature, so the tables of good and bad
// replies can share them.
int type_query(int h, int *o) { return vqscopeM_single_acquisition_type_query(h, o); }
int mode_query(int h, int *o) { return vqscopeM_single_trigger_mode_query(h, o); }
int source_query(int h, int *o) { return vqscopeM_single_arm_source_query(h, o); }
int polarity_query(int h, int *o) { return vqscopeM_single_arm_polarity_query(h, o); }
int average_view_query(int h, int *o) { return vqscopeM_average_view_query(h, o); }
int envelope_view_query(int h, int *o) { return vqscopeM_envelope_view_query(h, o); }

// The type query asks for state and keyword in one message and gets both back with a semicolon
// between them. State 0 settles the answer alone, so 0;BOGUS gives 0 and a missing keyword does no
// harm. With any other state the keyword decides: 2;ENV gives 2. ETIM gives 16, not the 6 that
// would follow FAST.
TEST_F(AcquisitionTest, QueriesReadTheirReplies) {
    const Row rows[] = {
        {"type off, keyword ignored", type_query, "1:AVER?;AVER:TYPE?", "0;PDET", "0"},
        {"type off, no keyword", type_query, "1:AVER?;AVER:TYPE?", "0", "0"},
        {"type off, unknown keyword", type_query, "1:AVER?;AVER:TYPE?", "0;BOGUS", "0"},
        {"type SCAL", type_query, "1:AVER?;AVER:TYPE?", "1;SCAL", "1"},
        {"type ENV", type_query, "1:AVER?;AVER:TYPE?", "1;ENV", "2"},
        {"type PDET", type_query, "1:AVER?;AVER:TYPE?", "1;PDET", "3"},
        {"type HRES", type_query, "1:AVER?;AVER:TYPE?", "1;HRES", "4"},
        {"type FAST", type_query, "1:AVER?;AVER:TYPE?", "1;FAST", "5"},
        {"type ETIM", type_query, "1:AVER?;AVER:TYPE?", "1;ETIM", "16"},
        {"type any state but 0", type_query, "1:AVER?;AVER:TYPE?", "2;ENV", "2"},
        {"average", [](int h, int *o) { return vqscopeM_single_acquisition_average_query(h, o); }, "1:AVER?", "1", "1"},
        {"count", [](int h, int *o) { return vqscopeM_single_acquisition_count_query(h, o); }, "1:AVER:COUN?", "256", "256"},
        {"continuous", [](int h, int *o) { return vqscopeM_single_acquisition_continuous_query(h, o); }, "1:INIT:CONT?", "0", "0"},
        {"sweep AUTO", mode_query, "1:SWE:MODE?", "AUTO", "0"},
        {"sweep NORM", mode_query, "1:SWE:MODE?", "NORM", "1"},
        {"arm source INP2", source_query, "1:ARM:SOUR?", "INP2", "11"},
        {"arm source IMM", source_query, "1:ARM:SOUR?", "IMM", "18"},
        {"arm source TTLT0", source_query, "1:ARM:SOUR?", "TTLT0", "0"},
        {"arm polarity NEG", polarity_query, "1:ARM:POL?", "NEG", "0"},
        {"arm polarity POS", polarity_query, "1:ARM:POL?", "POS", "1"},
        {"average view SEGM", average_view_query, "1:AVER:VIEW?", "SEGM", "1"},
        {"average view AVER", average_view_query, "1:AVER:VIEW?", "AVER", "0"},
        {"envelope view MAX", envelope_view_query, "1:AVER:ENV:VIEW?", "MAX", "1"},
        {"envelope view MIN", envelope_view_query, "1:AVER:ENV:VIEW?", "MIN", "0"},
    };
    int h = open(kModel);
    run_rows(h, rows);
}

// PDE, PDETX and pdet all miss PDET, so neither a prefix match nor one that ignores case will do.
// The bare reply 1 fails although a bare 0 is accepted above, because the keyword is needed once
// averaging is on. In the expected column, "untouched" means that the output keeps the value it
// had before the call.
TEST_F(AcquisitionTest, KeywordRepliesMustMatchWholeKeywords) {
    const Row rows[] = {
        {"type prefix", type_query, "1:AVER?;AVER:TYPE?", "1;PDE", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"type longer", type_query, "1:AVER?;AVER:TYPE?", "1;PDETX", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"type lower case", type_query, "1:AVER?;AVER:TYPE?", "1;pdet", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"type on, no keyword", type_query, "1:AVER?;AVER:TYPE?", "1", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"sweep", mode_query, "1:SWE:MODE?", "AUT", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"sweep lower case", mode_query, "1:SWE:MODE?", "norm", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"arm source", source_query, "1:ARM:SOUR?", "INP5", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"arm polarity", polarity_query, "1:ARM:POL?", "POSITIVE", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"average view", average_view_query, "1:AVER:VIEW?", "aver", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
        {"envelope view", envelope_view_query, "1:AVER:ENV:VIEW?", "MAXIMUM", "untouched", VQSCOPE_ERROR_NO_KEYWORD},
    };
    int h = open(kModel);
    run_rows(h, rows);
    // A reply that cannot be read at all is the I/O library's error, also for the type.
    run_row(h, {"unreadable", type_query, "1:AVER?;AVER:TYPE?", "ON;PDET", "untouched", VQLINK_ERR_PARSE});
}

// Unlike a type or sweep mode, a bad arm source gives an error instead of a default. Source 18 is
// accepted and 19 is the first one past the end; -1 covers the low side.
TEST_F(AcquisitionTest, ArmSourceOutsideTheTableIsRefusedOnEveryInstrument) {
    int h = open(kModel);
    int sim = -1;
    // Opening a simulated instrument returns 1 on success, not 0. Without this assertion the loop
    // could run on handle -1, and its errors might then come from the handle and not from the
    // source.
    ASSERT_EQ(vqscopeM_initialize("SIM VQ5822 VXI", 0, 0, &sim), 1);
    for (int handle : {h, sim}) {
        for (int source : {19, -1, 1000}) {
            EXPECT_EQ(vqscopeM_single_arm_source(handle, source), VQSCOPE_ERROR_OUT_OF_RANGE) << source;
            // Polarity and level are valid here, so only the source can cause the refusal. It must
            // come before the first command, or the log checked below would not be empty.
            EXPECT_EQ(vqscopeM_arm(handle, source, 1, 0.5), VQSCOPE_ERROR_OUT_OF_RANGE) << source;
        }
    }
    EXPECT_TRUE(ops(h).empty());
    EXPECT_EQ(vqscopesim_arm_state.source, 18);  // the reset's source, untouched
}

// Type 3 normally takes two commands. When the first fails, its status must come back unchanged
// and AVER:TYPE PDET must not follow.
TEST_F(AcquisitionTest, TypeSetterStopsWhenAveragingCannotBeSwitchedOn) {
    int h = open(kModel);
    vqlinkctl_fail_matching(h, "AVER:STAT", -21);
    EXPECT_EQ(vqscopeM_single_acquisition_type(h, 3), -21);
    EXPECT_EQ(sent(h), Commands{"AVER:STAT 1"});
}

// The only hardware test that waits: each aggregate call sleeps 2 x 100 ms.
TEST_F(AcquisitionTest, AcquisitionAggregateSendsInOrderAndWaitsTwice) {
    int h = open(kModel);
    // A steady clock is used because a change of the system time during the test would spoil the
    // measurement.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vqscopeM_acquisition(h, 3, 8, 1, 1), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The type setter sends AVER:STAT 1 ahead of its keyword, and the aggregate has already
    // switched averaging on by then, so the command appears twice.
    EXPECT_EQ(sent(h), (Commands{"AVER:STAT 1", "AVER:STAT 1", "AVER:TYPE PDET", "AVER:COUN 8", "INIT:CONT 1",
                                 "SWE:MODE NORM"}));
    // Only a lower limit is checked, because a busy machine may take much longer than the two
    // sleeps.
    EXPECT_GE(elapsed, std::chrono::milliseconds(200));

    clear_log(h);
    // Type 0 needs a single averaging command and no keyword, while the continuous state and sweep
    // mode are still sent, as 0 and AUTO.
    EXPECT_EQ(vqscopeM_acquisition(h, 0, 8, 0, 0), 0);
    EXPECT_EQ(sent(h), (Commands{"AVER:STAT 0", "INIT:CONT 0", "SWE:MODE AUTO"}));  // no count for type 0
}

// Each case names the command text that fails and lists what was sent up to and including that
// command. AVER:TYPE fails as the third command, since the two AVER:STAT commands before it do not
// match the text; AVER:COUN fails as the fourth. The status -23 must come back as it is, with no
// INIT:CONT or SWE:MODE after it.
TEST_F(AcquisitionTest, AcquisitionAggregateStopsBeforeWaitingWhenASetupCommandFails) {
    struct Case {
        int type;
        const char *fail;
        Commands sent;
    };
    const Case cases[] = {
        {3, "AVER:STAT", {"AVER:STAT 1"}},
        {3, "AVER:TYPE", {"AVER:STAT 1", "AVER:STAT 1", "AVER:TYPE PDET"}},
        {3, "AVER:COUN", {"AVER:STAT 1", "AVER:STAT 1", "AVER:TYPE PDET", "AVER:COUN 8"}},
        {0, "AVER:STAT", {"AVER:STAT 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        // A reset and a new handle for each case keep one case's log and fault out of the next.
        reset_instruments();
        int h = open(kModel);
        vqlinkctl_fail_matching(h, c.fail, -23);
        EXPECT_EQ(vqscopeM_acquisition(h, c.type, 8, 1, 1), -23);
        EXPECT_EQ(sent(h), c.sent);
    }
}

TEST_F(AcquisitionTest, AcquisitionQueryReadsInOrderAndStopsAtTheFirstFailure) {
    int h = open(kModel);
    // Replies are used up in order, so each must stand in the place of its query: type, count,
    // continuous state, mode. HRES becomes 4 and NORM becomes 1.
    replies(h, {"1;HRES", "32", "1", "NORM"});
    int type = 0, count = 0, continuous = 0, mode = 0;
    EXPECT_EQ(vqscopeM_acquisition_query(h, &type, &count, &continuous, &mode), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(continuous, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(sent(h), (Commands{"AVER?;AVER:TYPE?", "AVER:COUN?", "INIT:CONT?", "SWE:MODE?"}));

    clear_log(h);
    // One reply is enough, because the unknown keyword must end the call before AVER:COUN? goes
    // out. The 7s set below are in no reply, so finding them afterwards shows that neither output
    // was written.
    replies(h, {"1;XYZ"});
    type = count = 7;
    EXPECT_EQ(vqscopeM_acquisition_query(h, &type, &count, &continuous, &mode), VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(sent(h), Commands{"AVER?;AVER:TYPE?"});
}

// The level goes to the trigger node named after the source, so 11 sends TRIG:INP2:LEV 0.5. For 16
// and 0 the level argument is dropped and the call still returns 0, which gives the caller no sign
// that it was not used.
TEST_F(AcquisitionTest, ArmSetsSourcePolarityAndTheSourcesOwnLevel) {
    struct Case {
        int source;
        Commands sent;
    };
    const Case cases[] = {
        {11, {"ARM:SOUR INP2", "ARM:POL POS", "TRIG:INP2:LEV 0.5"}},
        {10, {"ARM:SOUR INP1", "ARM:POL POS", "TRIG:INP1:LEV 0.5"}},
        {14, {"ARM:SOUR EXT", "ARM:POL POS", "TRIG:EXT:LEV 0.5"}},
        {16, {"ARM:SOUR MAN", "ARM:POL POS"}},  // no level of its own: nothing more is sent
        {0, {"ARM:SOUR TTLT0", "ARM:POL POS"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        reset_instruments();
        int h = open(kModel);
        EXPECT_EQ(vqscopeM_arm(h, c.source, 1, 0.5), 0);
        EXPECT_EQ(sent(h), c.sent);
    }
    reset_instruments();
    int h = open(kModel);
    // The polarity fails after the source has been sent, and nothing is sent to restore the old
    // source. The level that source 14 would otherwise get must not follow.
    vqlinkctl_fail_matching(h, "ARM:POL", -24);
    EXPECT_EQ(vqscopeM_arm(h, 14, 0, 0.5), -24);
    EXPECT_EQ(sent(h), (Commands{"ARM:SOUR EXT", "ARM:POL NEG"}));
}

// The query reads back less than the setter sends: arm sends a level for INP2, but a reply of INP2
// here ends the exchange after the polarity.
TEST_F(AcquisitionTest, ArmQueryReadsTheLevelOnlyForTheExternalSource) {
    int h = open(kModel);
    replies(h, {"EXT", "NEG", "1.25"});
    int source = -1, polarity = -1;
    double level = -1;
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), 0);
    EXPECT_EQ(source, 14);
    EXPECT_EQ(polarity, 0);
    EXPECT_EQ(level, 1.25);
    EXPECT_EQ(sent(h), (Commands{"ARM:SOUR?", "ARM:POL?", "TRIG:EXT:LEV?"}));

    clear_log(h);
    replies(h, {"INP2", "POS"});
    // Starting from -1 shows that the call itself writes 0.0 when it reads no level. A caller must
    // look at the source to tell this from a real level of 0.
    level = -1;
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), 0);
    EXPECT_EQ(source, 11);
    EXPECT_EQ(polarity, 1);
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(sent(h), (Commands{"ARM:SOUR?", "ARM:POL?"}));

    // An unknown source stops before the polarity; a bad polarity before the level.
    clear_log(h);
    replies(h, {"BUS"});
    source = polarity = -1;
    level = -1;
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(source, -1);
    EXPECT_EQ(sent(h), Commands{"ARM:SOUR?"});
    clear_log(h);
    // UP is neither NEG nor POS, so the failure falls on the second query. EXT would need a third
    // query for its level, and its absence from the log shows that the level waits for a valid
    // polarity.
    replies(h, {"EXT", "UP"});
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(polarity, -1);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(sent(h), (Commands{"ARM:SOUR?", "ARM:POL?"}));
}

}  // namespace
