// Timebase, sample clock, input delay, segments and channel state on hardware handles, and
// the checks they share with simulated handles.
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

// Checks the timebase, sample clock, delay, segment and channel calls by the commands they leave
// in the log and the values they take from prepared replies. Setter rows and query rows go through
// the same table runner, and the query table is used a second time for failures. Separate tests
// cover what one row cannot show: bad channels, models without a sample clock, and calls made of
// several commands. Outputs are often preset to values such as 42 or 7, so that an unwanted write
// shows.
class HorizontalTest : public vqtest::HardwareTest {};

using vqtest::Row;

constexpr uint32_t kModel = 0x12000101;

// The channel index runs through three groups of four: 0 to 3 are INP1 to INP4, 4 to 7 are CALC1
// to CALC4 and 8 to 11 are REF1 to REF4. So 1 gives INP2, 4 gives CALC1 and 11 gives REF4. The
// largest point count must be printed unsigned, as a signed format would turn 4294967295 into -1.
// Any segment mode other than 0 means HIST; none is refused.
TEST_F(HorizontalTest, SettersSendTheirCommand) {
    const Row rows[] = {
        {"points", [](int h) { return vqscopeM_single_horizontal_points(h, 1500); }, "0:SWE:POIN 1500"},
        {"points max", [](int h) { return vqscopeM_single_horizontal_points(h, 4294967295u); }, "0:SWE:POIN 4294967295"},
        {"time", [](int h) { return vqscopeM_single_horizontal_time(h, 2e-6); }, "0:SWE:TIME 2e-06"},
        {"offset", [](int h) { return vqscopeM_single_horizontal_offset_time(h, -1.5e-7); }, "0:SWE:OFFS:TIME -1.5e-07"},
        {"offset reference", [](int h) { return vqscopeM_horizontal_offset_reference(h, 0.25); }, "0:SWE:OREF:LOC 0.25"},
        {"delay INP2", [](int h) { return vqscopeM_input_delay(h, 1, 3e-9); }, "0:INP2:DEL 3e-09"},
        {"delay CALC1", [](int h) { return vqscopeM_input_delay(h, 4, 0.0); }, "0:CALC1:DEL 0"},
        {"enable INP2", [](int h) { return vqscopeM_channel_enable(h, 1, 1); }, "0:INP2 1"},
        {"enable REF4", [](int h) { return vqscopeM_channel_enable(h, 11, 0); }, "0:REF4 0"},
        {"segment mode 0", [](int h) { return vqscopeM_segment_mode(h, 0); }, "0:SWE:SEGM:MODE ZOOM"},
        {"segment mode 1", [](int h) { return vqscopeM_segment_mode(h, 1); }, "0:SWE:SEGM:MODE HIST"},
        {"segment mode 7", [](int h) { return vqscopeM_segment_mode(h, 7); }, "0:SWE:SEGM:MODE HIST"},
        {"segment mode -1", [](int h) { return vqscopeM_segment_mode(h, -1); }, "0:SWE:SEGM:MODE HIST"},
        {"segment view", [](int h) { return vqscopeM_segment_view(h, 3); }, "0:SWE:SEGM:VIEW 3"},
    };
    int h = open(kModel);
    run_rows(h, rows);
}

// Each row holds a label, the call, the query, the reply and the expected value, then in most rows
// a status and a format that fits the output: %u for the point count, %lg for doubles, %d for
// ints. The reply 4000000000 is above the signed limit of 2147483647, so reading it as an int
// would fail. The segment mode rows give no format, since their reply is a keyword turned into 0
// or 1.
const Row kQueries[] = {
    {"points", [](int h, std::string &o) { return vqtest::read1<uint32_t>(o, [h](uint32_t *v) { return vqscopeM_single_horizontal_points_query(h, v); }); },
     "1:SWE:POIN?", "4000000000", "4e9", 0, "%u"},
    {"time", [](int h, double *o) { return vqscopeM_single_horizontal_time_query(h, o); },
     "1:SWE:TIME?", "1.5E-3", "1.5e-3", 0, "%lg"},
    {"offset", [](int h, double *o) { return vqscopeM_single_horizontal_offset_time_query(h, o); },
     "1:SWE:OFFS:TIME?", "-2e-7", "-2e-7", 0, "%lg"},
    {"interval", [](int h, double *o) { return vqscopeM_horizontal_interval_query(h, o); },
     "1:SWE:TINT?", "5e-10", "5e-10", 0, "%lg"},
    {"sample rate", [](int h, double *o) { return vqscopeM_horizontal_sample_rate_query(h, o); },
     "1:SWE:CLOC:FREQ?", "2E9", "2e9", 0, "%lg"},
    {"offset reference", [](int h, double *o) { return vqscopeM_horizontal_offset_reference_query(h, o); },
     "1:SWE:OREF:LOC?", "0.5", "0.5", 0, "%lg"},
    {"delay INP3", [](int h, double *o) { return vqscopeM_input_delay_query(h, 2, o); },
     "1:INP3:DEL?", "1e-9", "1e-9", 0, "%lg"},
    {"delay REF1", [](int h, double *o) { return vqscopeM_input_delay_query(h, 8, o); },
     "1:REF1:DEL?", "0", "0.0", 0, "%lg"},
    {"channel INP1", [](int h, int *o) { return vqscopeM_channel_query(h, 0, o); },
     "1:INP1?", "1", "1", 0, "%d"},
    {"channel CALC4", [](int h, int *o) { return vqscopeM_channel_query(h, 7, o); },
     "1:CALC4?", "0", "0", 0, "%d"},
    {"segment mode ZOOM", [](int h, int *o) { return vqscopeM_segment_mode_query(h, o); },
     "1:SWE:SEGM:MODE?", "ZOOM", "0"},
    {"segment mode HIST", [](int h, int *o) { return vqscopeM_segment_mode_query(h, o); },
     "1:SWE:SEGM:MODE?", "HIST", "1"},
    {"segment view", [](int h, int *o) { return vqscopeM_segment_view_query(h, o); },
     "1:SWE:SEGM:VIEW?", "-2", "-2", 0, "%d"},
    {"segment count", [](int h, int *o) { return vqscopeM_segment_count_query(h, o); },
     "1:SWE:SEGM:COUN?", "16", "16", 0, "%d"},
};

TEST_F(HorizontalTest, QueriesSendTheQueryAndReadTheReply) {
    run_rows(open(kModel), kQueries);
}

// The same rows run again with faults, so a query added to the table is covered here too.
TEST_F(HorizontalTest, AFailedSendOrReadLeavesTheOutputAlone) {
    expect_failures_leave_outputs(open(kModel), kQueries);
}

TEST_F(HorizontalTest, SegmentModeRepliesMustMatchAWholeKeyword) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    // The texts miss ZOOM and HIST in different ways: too short, too long, wrong case, and 1,
    // which is the value of HIST but not its keyword.
    for (const char *text : {"ZOO", "ZOOMX", "zoom", "HISTOGRAM", "Hist", "1"}) {
        SCOPED_TRACE(text);
        reply(h, text);
        int mode = 42;
        EXPECT_EQ(vqscopeM_segment_mode_query(h, &mode), VQSCOPE_ERROR_NO_KEYWORD);
        EXPECT_EQ(mode, 42);
    }
}

// Index 12 is the first one past REF4 at 11. The index picks the name in the command, such as
// INP2, so it is checked before a command can be built, on hardware and simulated handles alike.
TEST_F(HorizontalTest, BadChannelIndexIsRefusedBeforeAnythingIsSent) {
    int h = open(kModel);
    int sim = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    for (int handle : {h, sim}) {
        for (int channel : {12, -1, 100}) {
            SCOPED_TRACE(testing::Message() << "handle " << handle << " channel " << channel);
            double delay = 7.0;
            int state = 7;
            EXPECT_EQ(vqscopeM_input_delay(handle, channel, 1e-9), VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_EQ(vqscopeM_input_delay_query(handle, channel, &delay), VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_EQ(vqscopeM_channel_enable(handle, channel, 1), VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_EQ(vqscopeM_channel_query(handle, channel, &state), VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_EQ(delay, 7.0);
            EXPECT_EQ(state, 7);
        }
    }
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(HorizontalTest, SampleClockIsDrivenOnlyOnTheModelsThatHaveOne) {
    for (uint32_t model : {0x12010201u, 0x12010202u, 0x12010204u}) {
        SCOPED_TRACE(testing::Message() << std::hex << model);
        reset_instruments();
        int h = open(model);
        EXPECT_EQ(vqscopeM_clock_source(h, 1), 0);
        // Only 1 asks for the external clock. Both 2 and 0 send INT, so an odd value falls back to
        // the internal clock and still returns 0.
        EXPECT_EQ(vqscopeM_clock_source(h, 2), 0);
        EXPECT_EQ(vqscopeM_clock_source(h, 0), 0);
        EXPECT_EQ(vqscopeM_clock_divider(h, 8), 0);
        EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:SWE:CLOC:SOUR EXT", "0:SWE:CLOC:SOUR INT",
                                                                 "0:SWE:CLOC:SOUR INT", "0:SWE:CLOC:DIV 8"}));
        clear_log(h);
        // Only "EXT" is the external clock; any other reply reads as internal, not as an error.
        struct Source {
            const char *reply;
            int expected;
        };
        // This is looser than the segment mode query, which returns an error for a wrong word. The
        // preset 42 shows that 0 is really written for EXTERNAL and ext.
        for (Source s : {Source{"EXT", 1}, Source{"INT", 0}, Source{"EXTERNAL", 0}, Source{"ext", 0}}) {
            reply(h, s.reply);
            int source = 42;
            EXPECT_EQ(vqscopeM_clock_source_query(h, &source), 0) << s.reply;
            EXPECT_EQ(source, s.expected) << s.reply;
        }
        reply(h, "4");
        uint32_t divider = 0;
        EXPECT_EQ(vqscopeM_clock_divider_query(h, &divider), 0);
        EXPECT_EQ(divider, 4u);
        EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:SWE:CLOC:SOUR?", "1:SWE:CLOC:SOUR?", "1:SWE:CLOC:SOUR?",
                                                                 "1:SWE:CLOC:SOUR?", "1:SWE:CLOC:DIV?"}));
    }
    // 0x12020204 differs from 0x12010204 above in one digit, yet its clock is not driven, so the
    // last digits of a model do not decide this alone. The calls return 0 but send nothing, and
    // the queries leave 42 in place. A caller must therefore preset the outputs, because status 0
    // does not prove that they were written.
    for (uint32_t model : {0x12000101u, 0x12000102u, 0x12000201u, 0x12020204u, 0x12000203u}) {
        SCOPED_TRACE(testing::Message() << std::hex << model);
        reset_instruments();
        int h = open(model);
        int source = 42;
        uint32_t divider = 42;
        EXPECT_EQ(vqscopeM_clock_source(h, 1), 0);
        EXPECT_EQ(vqscopeM_clock_divider(h, 8), 0);
        EXPECT_EQ(vqscopeM_clock_source_query(h, &source), 0);
        EXPECT_EQ(vqscopeM_clock_divider_query(h, &divider), 0);
        EXPECT_EQ(source, 42);
        EXPECT_EQ(divider, 42u);
        EXPECT_TRUE(ops(h).empty());
    }
}

TEST_F(HorizontalTest, HorizontalAggregateSendsPointsTimeOffsetAndStopsAtTheFirstFailure) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_horizontal(h, 2000, 4e-6, 1e-6), 0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"SWE:POIN 2000", "SWE:TIME 4e-06", "SWE:OFFS:TIME 1e-06"}));

    clear_log(h);
    vqlinkctl_fail_matching(h, "SWE:POIN", -31);
    EXPECT_EQ(vqscopeM_horizontal(h, 2000, 4e-6, 1e-6), -31);
    EXPECT_EQ(sent(h), std::vector<std::string>{"SWE:POIN 2000"});  // the failed one only

    clear_log(h);
    // The next call is expected to get past SWE:POIN, so the fault set for it earlier must no
    // longer be in force once this one is set.
    vqlinkctl_fail_matching(h, "SWE:TIME", -32);
    EXPECT_EQ(vqscopeM_horizontal(h, 2000, 4e-6, 1e-6), -32);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"SWE:POIN 2000", "SWE:TIME 4e-06"}));
}

TEST_F(HorizontalTest, HorizontalQueryReadsPointsTimeOffsetAndStopsAtTheFirstFailure) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path");
    int h = open(kModel);
    replies(h, {"1024", "1e-5", "2.5e-6"});
    uint32_t points = 0;
    double time = 0, offset = 0;
    EXPECT_EQ(vqscopeM_horizontal_query(h, &points, &time, &offset), 0);
    EXPECT_EQ(points, 1024u);
    EXPECT_DOUBLE_EQ(time, 1e-5);
    EXPECT_DOUBLE_EQ(offset, 2.5e-6);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"SWE:POIN?", "SWE:TIME?", "SWE:OFFS:TIME?"}));

    clear_log(h);
    reply(h, "512");  // nothing for the time query: it times out
    offset = -1;
    // The test accepts any negative status, since it is about the time-out and not its exact code.
    // The outputs end up mixed: points already holds the new 512, time keeps 1e-5 from the first
    // call, and offset keeps its preset -1 because its query is not sent. After a failure, a
    // caller cannot treat the three values as one reading.
    EXPECT_LT(vqscopeM_horizontal_query(h, &points, &time, &offset), 0);
    EXPECT_EQ(points, 512u);
    EXPECT_DOUBLE_EQ(time, 1e-5);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"SWE:POIN?", "SWE:TIME?"}));
}

}  // namespace
