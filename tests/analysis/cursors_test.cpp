// Cursors: selector to cursor number, positions and deltas, snap, source and the aggregate.
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;
using Texts = std::vector<std::string>;

// Shared by the hardware tests in this file; the simulator tests call open() without a model.
constexpr uint32_t kModel = 0x12000101;

// Selector 1 addresses CURS2, and the other selectors tried here (0, 2, 5 and -1) address CURS1
// instead of failing. Channel numbers run INP1 to INP4 as 0 to 3, CALC1 to CALC4 as 4 to 7 and
// REF1 to REF4 as 8 to 11, so source 9 is sent as REF2.
TEST_F(HardwareTest, CursorSettersSendTheCursorNumber) {
    struct Case {
        std::function<int(int)> call;
        const char *sent;
    };
    const Case cases[] = {
        {[](int h) { return vqscopeM_single_cursor_time(h, 0, 1e-6); }, "0:MEAS:CURS1:X 1e-06"},
        {[](int h) { return vqscopeM_single_cursor_time(h, 1, -2.5e-7); }, "0:MEAS:CURS2:X -2.5e-07"},
        {[](int h) { return vqscopeM_single_cursor_time(h, 5, 3); }, "0:MEAS:CURS1:X 3"},
        {[](int h) { return vqscopeM_single_cursor_time(h, -1, 4); }, "0:MEAS:CURS1:X 4"},
        {[](int h) { return vqscopeM_single_cursor_magnitude(h, 0, 0.5); }, "0:MEAS:CURS1:Y 0.5"},
        {[](int h) { return vqscopeM_single_cursor_magnitude(h, 1, -1.25); }, "0:MEAS:CURS2:Y -1.25"},
        {[](int h) { return vqscopeM_single_cursor_magnitude(h, 2, 6); }, "0:MEAS:CURS1:Y 6"},
        {[](int h) { return vqscopeM_cursors_snap(h, 1); }, "0:MEAS:CURS:SNAP 1"},
        {[](int h) { return vqscopeM_cursors_snap(h, -7); }, "0:MEAS:CURS:SNAP -7"},
        {[](int h) { return vqscopeM_cursors_source(h, 9); }, "0:MEAS:CURS:SOUR REF2"},
        {[](int h) { return vqscopeM_cursors_source(h, 4); }, "0:MEAS:CURS:SOUR CALC1"},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        // Emptied per row because the comparison below covers the whole log, not just its last
        // command.
        clear_log(h);
        EXPECT_EQ(c.call(h), 0);
        EXPECT_EQ(sent_with_flags(h), Texts{c.sent});
    }
}

// Each row runs its query four times: with a good reply, with a failed send, with a failed
// receive, and once more to empty the reply queue. The order matters, since the failure checks
// compare against the value the first run stored.
TEST_F(HardwareTest, CursorQueriesReadTheirReplies) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        std::function<int(int, double *)> call;
        const char *sent;
        const char *reply;
        double value;
    };
    const Case cases[] = {
        {[](int h, double *v) { return vqscopeM_single_cursor_time_query(h, 0, v); }, "1:MEAS:CURS1:X?", "1e-06", 1e-6},
        {[](int h, double *v) { return vqscopeM_single_cursor_time_query(h, 1, v); }, "1:MEAS:CURS2:X?", "2e-06", 2e-6},
        {[](int h, double *v) { return vqscopeM_single_cursor_time_query(h, 3, v); }, "1:MEAS:CURS1:X?", "3", 3},
        {[](int h, double *v) { return vqscopeM_single_cursor_magnitude_query(h, 0, v); }, "1:MEAS:CURS1:Y?", "0.5", 0.5},
        {[](int h, double *v) { return vqscopeM_single_cursor_magnitude_query(h, 1, v); }, "1:MEAS:CURS2:Y?", "-4", -4},
        {[](int h, double *v) { return vqscopeM_single_cursor_time_delta(h, v); }, "1:MEAS:CURS:XDEL?", "-2e-06", -2e-6},
        {[](int h, double *v) { return vqscopeM_single_cursor_magnitude_delta(h, v); }, "1:MEAS:CURS:YDEL?", "0.75",
         0.75},
        {[](int h, double *v) {
             // The snap query fills an int while the table works in doubles, so a local int
             // carries the value. Started from anything else, it would overwrite the double even
             // after a failed query.
             int state = static_cast<int>(*v);  // written back as found when the query fails
             int s = vqscopeM_cursors_snap_query(h, &state);
             *v = state;
             return s;
         },
         "1:MEAS:CURS:SNAP?", "1", 1},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        clear_log(h);
        reply(h, c.reply);
        // No row expects -99, so a match below proves that the query wrote its output.
        double value = -99;
        EXPECT_EQ(c.call(h, &value), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(sent_with_flags(h), Texts{c.sent});

        // A failed send or receive leaves the output as it was.
        vqlinkctl_fail_nth(h, 1, -21);
        EXPECT_EQ(c.call(h, &value), -21);
        // The queued 0 differs from every row's value, so a receive that wrote its output before
        // failing would show up in the check below.
        reply(h, "0");
        // Operations count from here: 1 is the send, 2 the receive.
        vqlinkctl_fail_nth(h, 2, -22);
        EXPECT_EQ(c.call(h, &value), -22);
        EXPECT_EQ(value, c.value);
        // Left in the queue, that 0 would answer the next row's query ahead of its own reply.
        EXPECT_EQ(c.call(h, &value), 0);  // consumes the reply left behind
    }
}

// Names must match in full and in case: a lower-case name, a bare REF, a trailing extra digit and
// a number past 4 are all refused. A refused name leaves the channel at -3, which no valid name
// converts to; CALC3 gives 4 + 2 = 6.
TEST_F(HardwareTest, SourceQueryConvertsTheChannelName) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    struct Case {
        const char *reply;
        int status, channel;
    };
    const Case cases[] = {
        {"CALC3", 0, 6},  {"INP1", 0, 0},  {"REF4", 0, 11}, {"calc3", VQSCOPE_ERROR_NO_KEYWORD, -3},
        {"REF", VQSCOPE_ERROR_NO_KEYWORD, -3}, {"INP12", VQSCOPE_ERROR_NO_KEYWORD, -3},
        {"INP5", VQSCOPE_ERROR_NO_KEYWORD, -3},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        clear_log(h);
        reply(h, c.reply);
        int channel = -3;
        EXPECT_EQ(vqscopeM_cursors_source_query(h, &channel), c.status);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(sent_with_flags(h), Texts{"1:MEAS:CURS:SOUR?"});
    }
    int channel = -3;
    // Each row consumed its one reply, so the queue is empty here and the query runs into the
    // time-out.
    EXPECT_EQ(vqscopeM_cursors_source_query(h, &channel), VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(channel, -3);
}

TEST_F(HardwareTest, SourceRejectsABadChannelBeforeSending) {
    int h = open(kModel);
    // 12 is the first number past REF4, which is 11.
    for (int channel : {12, -1, 1000}) EXPECT_EQ(vqscopeM_cursors_source(h, channel), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, SourceRejectsABadChannelBeforeTheSimulator) {
    int h = open();
    EXPECT_EQ(vqscopeM_cursors_source(h, 10), 0);
    // These calls must leave the 10 stored above in place; the query below reads it back.
    for (int channel : {12, -1, 1000}) EXPECT_EQ(vqscopeM_cursors_source(h, channel), VQSCOPE_ERROR_OUT_OF_RANGE);
    int channel = -1;
    EXPECT_EQ(vqscopeM_cursors_source_query(h, &channel), 0);
    EXPECT_EQ(channel, 10);
}

TEST_F(HardwareTest, CursorsAggregateSetsTimesBeforeMagnitudes) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_cursors(h, 1e-6, 0.5, 2e-6, -0.5), 0);
    // The arguments come in pairs per cursor, but both X commands go out before the first Y.
    EXPECT_EQ(sent(h), (Texts{"MEAS:CURS1:X 1e-06", "MEAS:CURS2:X 2e-06", "MEAS:CURS1:Y 0.5", "MEAS:CURS2:Y -0.5"}));

    // Each failure stops the rest: the n-th command fails, nothing after it is sent.
    for (size_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        clear_log(h);
        // Every step gets its own status, so the result shows which one failed: n = 2 returns -32.
        // The failing command is itself logged, hence a log of n entries.
        vqlinkctl_fail_nth(h, n, -30 - static_cast<int>(n));
        EXPECT_EQ(vqscopeM_cursors(h, 1e-6, 0.5, 2e-6, -0.5), -30 - static_cast<int>(n));
        EXPECT_EQ(sent(h).size(), n);
    }
}

TEST_F(SimTest, CursorFunctionsPassTheSelectorToTheSimulatorUnchanged) {
    int h = open();
    EXPECT_EQ(vqscopeM_cursors(h, 3e-6, 0.25, 1e-6, -0.75), 0);
    // A reference, so the checks after the refused calls read the simulator's current state and
    // not a copy taken here.
    const auto &c = vqscopesim_cursors_state;
    EXPECT_EQ(c.time1, 3e-6);
    EXPECT_EQ(c.time2, 1e-6);
    EXPECT_EQ(c.magnitude1, 0.25);
    EXPECT_EQ(c.magnitude2, -0.75);

    // Hardware would take selector 2 for the first cursor; the simulator refuses it.
    EXPECT_EQ(vqscopeM_single_cursor_time(h, 2, 9.0), 1);
    EXPECT_EQ(vqscopeM_single_cursor_magnitude(h, -1, 9.0), 1);
    double v = -5;
    EXPECT_EQ(vqscopeM_single_cursor_time_query(h, 2, &v), 1);
    EXPECT_EQ(vqscopeM_single_cursor_magnitude_query(h, 2, &v), 1);
    // Both refused queries share v, so one check covers them.
    EXPECT_EQ(v, -5);
    EXPECT_EQ(c.time1, 3e-6);
    EXPECT_EQ(c.magnitude1, 0.25);

    EXPECT_EQ(vqscopeM_single_cursor_time_delta(h, &v), 0);
    // Second cursor minus first: 1e-6 - 3e-6. That subtraction may round, so the comparison allows
    // for it; -0.75 - 0.25 below is exact.
    EXPECT_DOUBLE_EQ(v, -2e-6);
    EXPECT_EQ(vqscopeM_single_cursor_magnitude_delta(h, &v), 0);
    EXPECT_EQ(v, -1.0);
    EXPECT_EQ(vqscopeM_cursors_snap(h, 3), 0);
    int snap = 0;
    EXPECT_EQ(vqscopeM_cursors_snap_query(h, &snap), 0);
    // The simulator keeps the number as given and does not reduce it to 0 or 1.
    EXPECT_EQ(snap, 3);
}

}  // namespace
