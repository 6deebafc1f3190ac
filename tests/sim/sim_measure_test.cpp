// Simulated measurement settings, gates, immediate measurements, measurement lists and cursors.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "support/standin.hpp"

namespace {

using vqtest::SimTest;

// The timebase the gate rule works from: P points, record time T, top frequency F.
struct Timebase {
    // After a reset these are 1000 points, 2 us and 1e9 Hz. F is 2 / interval, which is twice the
    // sample rate.
    double P, T, F;
};
// Returns copies, so a Timebase taken before a change of points or time still describes the old
// record.
Timebase timebase() {
    const auto &h = vqscopesim_horizontal_state;
    return {static_cast<double>(h.points), h.points * h.interval, 2.0 / h.interval};
}

// The six measurement gate fields as the public queries read them on a simulated handle.
struct Gate {
    // The start values are ones that the gate cases do not expect, so a query that leaves its
    // outputs unwritten is noticed. The checks are EXPECT because googletest's ASSERT macros
    // cannot be used in a constructor.
    double t0 = -1, t1 = -1, f0 = -1, f1 = -1;
    uint32_t p0 = 7, p1 = 7;
    explicit Gate(int h) {
        EXPECT_EQ(vqscopeM_single_measure_gate_time_query(h, &t0, &t1), 0);
        EXPECT_EQ(vqscopeM_single_measure_gate_points_query(h, &p0, &p1), 0);
        EXPECT_EQ(vqscopeM_single_measure_gate_frequency_query(h, &f0, &f1), 0);
    }
};

// Literal counts such as 250 or 2000 in the gate tests are fractions of a 1000-point record. If
// the reset timebase changes, this test fails first and explains the others.
TEST_F(SimTest, TheResetTimebaseIsWhatTheGateCasesAssume) {
    open();
    Timebase tb = timebase();
    EXPECT_EQ(tb.P, 1000);
    EXPECT_NEAR(tb.T, 2e-6, 1e-7);
}

// A gate is set in one unit and stored in three. The position as a fraction of the record time is
// applied to points and frequency too, so T / 4 also means point 250 and F / 4.
TEST_F(SimTest, GateByTimesClipsToTheRecord) {
    int h = open();
    Timebase tb = timebase();
    EXPECT_EQ(vqscopeM_single_measure_gate_time(h, -1e-6, 5e-6), 0);
    Gate g(h);
    EXPECT_EQ(g.t0, 0.0);
    EXPECT_DOUBLE_EQ(g.t1, tb.T);
    EXPECT_EQ(g.p0, 0u);
    EXPECT_EQ(g.p1, 1000u);
    EXPECT_EQ(g.f0, 0.0);
    EXPECT_DOUBLE_EQ(g.f1, tb.F);

    // A start beyond the clipped stop pulls the stop up to it.
    EXPECT_EQ(vqscopeM_single_measure_gate_time(h, tb.T / 4, tb.T / 10), 0);
    Gate s(h);
    EXPECT_DOUBLE_EQ(s.t0, tb.T / 4);
    EXPECT_DOUBLE_EQ(s.t1, tb.T / 4);
    EXPECT_EQ(s.p0, 250u);
    EXPECT_EQ(s.p1, 250u);
    EXPECT_DOUBLE_EQ(s.f1, tb.F / 4);

    // Points are truncated, not rounded.
    EXPECT_EQ(vqscopeM_single_measure_gate_time(h, tb.T * 0.1239, tb.T * 0.9999), 0);
    // 0.1239 of 1000 points is 123.9 and gives 123; 0.9999 gives 999, not the full 1000.
    Gate t(h);
    EXPECT_EQ(t.p0, 123u);
    EXPECT_EQ(t.p1, 999u);
}

// Here the points are given and the times and frequencies follow: point 100 of 1000 is T / 10 and
// F / 10. A stop below the start is raised to it, so 100 to 50 becomes 100 to 100.
TEST_F(SimTest, GateByPointsClipsOnlyTheStop) {
    int h = open();
    Timebase tb = timebase();
    EXPECT_EQ(vqscopeM_single_measure_gate_points(h, 100, 50), 0);
    Gate a(h);
    EXPECT_EQ(a.p0, 100u);
    EXPECT_EQ(a.p1, 100u);
    EXPECT_DOUBLE_EQ(a.t0, tb.T / 10);
    EXPECT_DOUBLE_EQ(a.t1, tb.T / 10);

    EXPECT_EQ(vqscopeM_single_measure_gate_points(h, 100, 5000), 0);
    Gate b(h);
    EXPECT_EQ(b.p0, 100u);
    EXPECT_EQ(b.p1, 1000u);
    EXPECT_DOUBLE_EQ(b.t0, tb.T / 10);
    EXPECT_DOUBLE_EQ(b.t1, tb.T);
    EXPECT_DOUBLE_EQ(b.f0, tb.F / 10);
    EXPECT_DOUBLE_EQ(b.f1, tb.F);

    // The start is not clipped: beyond the record it drags the stop along.
    EXPECT_EQ(vqscopeM_single_measure_gate_points(h, 3000, 10), 0);
    Gate c(h);
    EXPECT_EQ(c.p0, 3000u);
    EXPECT_EQ(c.p1, 3000u);
    EXPECT_DOUBLE_EQ(c.t0, 3 * tb.T);
}

// A negative start still becomes 0 and a stop below the start is still raised, but the top
// frequency is no limit. A stop at 2 F passes through and carries the time to 2 T and the points
// to 2000, beyond the record.
TEST_F(SimTest, GateByFrequenciesHasNoUpperClip) {
    int h = open();
    Timebase tb = timebase();
    EXPECT_EQ(vqscopeM_single_measure_gate_frequency(h, 5, 2), 0);
    Gate a(h);
    EXPECT_EQ(a.f0, 5.0);
    EXPECT_EQ(a.f1, 5.0);

    EXPECT_EQ(vqscopeM_single_measure_gate_frequency(h, -3, 2 * tb.F), 0);
    Gate b(h);
    EXPECT_EQ(b.f0, 0.0);
    EXPECT_DOUBLE_EQ(b.f1, 2 * tb.F);
    EXPECT_DOUBLE_EQ(b.t1, 2 * tb.T);
    EXPECT_EQ(b.p0, 0u);
    EXPECT_EQ(b.p1, 2000u);

    EXPECT_EQ(vqscopeM_single_measure_gate_frequency(h, tb.F / 2, tb.F * 3 / 4), 0);
    Gate c(h);
    EXPECT_EQ(c.p0, 500u);
    EXPECT_EQ(c.p1, 750u);
    EXPECT_DOUBLE_EQ(c.t0, tb.T / 2);
}

// The first cursor is set to the later time on purpose; the gate has to order the pair and must
// not take cursor 0 as its start.
TEST_F(SimTest, GateAtTheCursorsRunsFromTheEarlierToTheLaterTime) {
    int h = open();
    Timebase tb = timebase();
    EXPECT_EQ(vqscopeM_single_cursor_time(h, 0, 3e-7), 0);
    EXPECT_EQ(vqscopeM_single_cursor_time(h, 1, 1e-7), 0);
    EXPECT_EQ(vqscopeM_single_measure_gate_cursors(h), 0);
    Gate a(h);
    EXPECT_EQ(a.t0, 1e-7);
    EXPECT_EQ(a.t1, 3e-7);
    // Repeats the calculation in the same order, fraction first and then times P. Truncation would
    // turn a rounding difference in the last bit into a whole point.
    EXPECT_EQ(a.p0, static_cast<uint32_t>(std::trunc(tb.P * (1e-7 / tb.T))));
    EXPECT_EQ(a.p1, static_cast<uint32_t>(std::trunc(tb.P * (3e-7 / tb.T))));
    EXPECT_DOUBLE_EQ(a.f1, tb.F * (3e-7 / tb.T));

    // No clipping at the cursors, and the aggregate's cursor kind takes the same path.
    EXPECT_EQ(vqscopeM_single_cursor_time(h, 0, -1e-6), 0);
    // Kind 3 takes the gate from the cursors, so 123 and 456 must not show up in it.
    EXPECT_EQ(vqscopeM_measure_method(h, 1, 3, 123, 456, 1), 0);
    Gate b(h);
    EXPECT_EQ(b.t0, -1e-6);
    EXPECT_EQ(b.t1, 1e-7);
}

// All six gate values are stored when the gate is set. Raising the points from 1000 to 4000 keeps
// the rate and stretches the record from 2 us to 8 us; a gate recomputed from its points would see
// f1 drop from F / 5 to F / 20.
TEST_F(SimTest, AStoredGateDoesNotFollowTheTimebase) {
    int h = open();
    EXPECT_EQ(vqscopeM_single_measure_gate_points(h, 100, 200), 0);
    Gate before(h);
    EXPECT_EQ(vqscopesim_single_horizontal_points(4000), 0);
    Gate after(h);
    EXPECT_EQ(after.p1, before.p1);
    EXPECT_EQ(after.t1, before.t1);
    EXPECT_EQ(after.f1, before.f1);
}

// The levels are raised from the bottom up, not sorted: low stays as given, mid is lifted to at
// least low, then high to at least the new mid. So 0.9, 0.5, 0.1 turns into three times 0.9, and
// 0.1, 0.9, 0.5 keeps its mid and lifts only high.
TEST_F(SimTest, ReferenceLevelsAreKeptAscending) {
    struct Case {
        double low, mid, high;
        double stored_low, stored_mid, stored_high;
    };
    const Case cases[] = {
        {0.9, 0.5, 0.1, 0.9, 0.9, 0.9}, {0.1, 0.5, 0.9, 0.1, 0.5, 0.9}, {0.5, 0.1, 0.9, 0.5, 0.5, 0.9},
        {0.1, 0.9, 0.5, 0.1, 0.9, 0.9}, {-2, -3, -1, -2, -2, -1},       {0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
    };
    int h = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.low * 100 + c.mid * 10 + c.high);
        EXPECT_EQ(vqscopeM_single_measure_reference(h, c.low, c.mid, c.high), 0);
        double low = 0, mid = 0, high = 0;
        EXPECT_EQ(vqscopeM_single_measure_reference_query(h, &low, &mid, &high), 0);
        EXPECT_EQ(low, c.stored_low);
        EXPECT_EQ(mid, c.stored_mid);
        EXPECT_EQ(high, c.stored_high);
    }
}

// These setters neither check nor clamp: negative and large numbers come back unchanged. A reader
// of the settings has to cope with any int.
TEST_F(SimTest, SettingsAreStoredAsGiven) {
    int h = open();
    int status = -1;
    EXPECT_EQ(vqscopeM_measure_status_query(h, &status), 0);
    EXPECT_EQ(status, 1);  // the reset's value

    EXPECT_EQ(vqscopeM_single_measure_method(h, 7), 0);
    EXPECT_EQ(vqscopeM_single_measure_reference_method(h, -4), 0);
    EXPECT_EQ(vqscopeM_single_measure_edge_number(h, -2), 0);
    EXPECT_EQ(vqscopeM_measure_nth_maximum(h, 12), 0);
    EXPECT_EQ(vqscopeM_measure_status(h, 0), 0);
    int method = 0, reference = 0, edge = 0, rank = 0;
    EXPECT_EQ(vqscopeM_single_measure_method_query(h, &method), 0);
    EXPECT_EQ(vqscopeM_single_measure_reference_method_query(h, &reference), 0);
    EXPECT_EQ(vqscopeM_single_measure_edge_number_query(h, &edge), 0);
    EXPECT_EQ(vqscopeM_measure_nth_maximum_query(h, &rank), 0);
    EXPECT_EQ(vqscopeM_measure_status_query(h, &status), 0);
    EXPECT_EQ(method, 7);
    EXPECT_EQ(reference, -4);
    EXPECT_EQ(edge, -2);
    EXPECT_EQ(rank, 12);
    EXPECT_EQ(status, 0);
    // Looks at the records directly as well, since a setter and a query that shared a wrong field
    // would still agree with each other.
    EXPECT_EQ(vqscopesim_measurements.method, 7);
    EXPECT_EQ(vqscopesim_var_measure_status, 0);
}

// ---- immediate measurements and lists -------------------------------------------------------

TEST_F(SimTest, EveryResultReadsZeroAfterAReset) {
    // Written before the open, so the zero read below proves that opening clears the result table.
    vqscopesim_channel_measurements[3][3] = 1.0;
    open();
    for (int channel = 0; channel < 12; ++channel) {
        for (int code = 0; code < 40; ++code) {
            double value = -1;
            uint16_t word = 5;
            ASSERT_EQ(vqscopesim_measure_immediate(code, channel, &value), 0);
            ASSERT_EQ(value, 0.0);
            ASSERT_EQ(vqscopesim_measure_immediate_status(code, channel, &value, &word), 0);
            ASSERT_EQ(word, 0);
        }
    }
    double report[8];
    uint16_t status[8];
    for (int list = 0; list < 4; ++list) {
        for (double &r : report) r = -1;
        EXPECT_EQ(vqscopesim_measure_list_report(list, report), 0);
        for (double r : report) EXPECT_EQ(r, 0.0);
        EXPECT_EQ(vqscopesim_measure_list_report_status(list, report, status), 0);
        // A list is off after a reset. An off list still answers 0 with zero values, and 2048 in
        // the status of its entries is what tells them from measured zeros.
        for (uint16_t s : status) EXPECT_EQ(s, 2048);
    }
}

// The table has 40 codes for 12 channels, so valid indexes are 0 to 39 and 0 to 11. Anything else
// returns 1 and writes neither the value nor the status word.
TEST_F(SimTest, ImmediateMeasurementsWithoutAResultCellAreRefused) {
    open();
    struct Case {
        int measurement, channel;
    };
    const Case cases[] = {{40, 0}, {41, 0}, {-1, 0}, {INT32_MAX, 0}, {0, 12}, {0, -1}, {13, INT32_MIN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.measurement) + "," + std::to_string(c.channel));
        double value = 7;
        uint16_t word = 8;
        EXPECT_EQ(vqscopesim_measure_immediate(c.measurement, c.channel, &value), 1);
        EXPECT_EQ(vqscopesim_measure_immediate_status(c.measurement, c.channel, &value, &word), 1);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(word, 8);
    }
}

// A copy of every list record, to show that a refused call changed none of them.
struct Lists {
    // The default constructor is the snapshot: building a Lists copies the live records at that
    // moment, and comparing two of them shows whether anything changed in between.
    int state[4];
    vqscopesim_list_slot slots[4][8];
    Lists() {
        std::memcpy(state, vqscopesim_measurement_list_state, sizeof state);
        std::memcpy(slots, vqscopesim_measurement_lists, sizeof slots);
    }
    bool operator==(const Lists &o) const {
        return std::memcmp(state, o.state, sizeof state) == 0 && std::memcmp(slots, o.slots, sizeof slots) == 0;
    }
};

TEST_F(SimTest, ListTwinsRefuseListsAndEntriesThatDoNotExist) {
    open();
    for (int l = 0; l < 4; ++l) {
        // Each state and entry gets a nonzero value, so a stray clear or overwrite in a refused
        // call is visible against the snapshot.
        vqscopesim_measurement_list_state[l] = l + 1;
        for (int e = 0; e < 8; ++e) vqscopesim_measurement_lists[l][e] = {e + 1, 10 + e};
    }
    const Lists before;
    using Call = std::function<int()>;
    int out1 = -1, out2 = -1;
    double report[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint16_t status[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // The calls aim just outside the bounds: lists run from 0 to 3 and entries from 0 to 7. The
    // entry is unsigned, so 0xffffffff stands in for -1. Those that produce output capture by
    // reference to show afterwards that nothing was written.
    const Call calls[] = {
        [] { return vqscopesim_measure_list_enable(4, 1); },
        [] { return vqscopesim_measure_list_enable(-1, 1); },
        [&] { return vqscopesim_measure_list_query(4, &out1); },
        [] { return vqscopesim_measure_list_clear(-1); },
        [] { return vqscopesim_measure_list_clear(4); },
        [] { return vqscopesim_measure_list_measurement(4, 0, 1, 1); },
        [] { return vqscopesim_measure_list_measurement(0, 8, 1, 1); },
        [] { return vqscopesim_measure_list_measurement(0, 0xffffffffu, 1, 1); },
        // Entries the report could not read: no channel record, no result cell.
        [] { return vqscopesim_measure_list_measurement(0, 0, 12, 1); },
        [] { return vqscopesim_measure_list_measurement(0, 0, -1, 1); },
        [] { return vqscopesim_measure_list_measurement(0, 0, 1, 40); },
        [] { return vqscopesim_measure_list_measurement(0, 0, 1, -1); },
        [&] { return vqscopesim_measure_list_measurement_query(-1, 0, &out1, &out2); },
        [&] { return vqscopesim_measure_list_measurement_query(0, 8, &out1, &out2); },
        [] { return vqscopesim_measure_list_measurement_clear(4, 0); },
        [] { return vqscopesim_measure_list_measurement_clear(0, 8); },
        [&] { return vqscopesim_measure_list_report(4, report); },
        [&] { return vqscopesim_measure_list_report_status(-1, report, status); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](), 1);
        // Compares after every call and not once at the end, so the traced index names the call
        // that changed a record.
        EXPECT_TRUE(Lists() == before);
    }
    EXPECT_EQ(out1, -1);
    EXPECT_EQ(out2, -1);
    for (double r : report) EXPECT_EQ(r, -1);
    for (uint16_t s : status) EXPECT_EQ(s, 7);
}

TEST_F(SimTest, ListEntriesClearAndReportFromTheResultTable) {
    open();
    // Distinct cells, so a swapped row and column or a wrong entry shows.
    for (int c = 0; c < 12; ++c)
        for (int m = 0; m < 40; ++m) vqscopesim_channel_measurements[c][m] = c * 100 + m;
    // Channels run down while codes run up, so entry, channel and code cannot be confused: entry 0
    // reads cell 1100 + 30 = 1130 and entry 5 reads 635.
    for (unsigned e = 0; e < 8; ++e) EXPECT_EQ(vqscopesim_measure_list_measurement(2, e, 11 - e, 30 + e), 0);
    int channel = -1, measurement = -1;
    EXPECT_EQ(vqscopesim_measure_list_measurement_query(2, 5, &channel, &measurement), 0);
    EXPECT_EQ(channel, 6);
    EXPECT_EQ(measurement, 35);

    double report[8];
    uint16_t status[8];
    EXPECT_EQ(vqscopesim_measure_list_report(2, report), 0);  // off: zeros whatever the entries
    for (double r : report) EXPECT_EQ(r, 0.0);

    // Switching the list on keeps the entries that were set while it was off; the report below
    // finds all eight.
    EXPECT_EQ(vqscopesim_measure_list_enable(2, 1), 0);
    int state = 0;
    EXPECT_EQ(vqscopesim_measure_list_query(2, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(vqscopesim_measure_list_report_status(2, report, status), 0);
    for (unsigned e = 0; e < 8; ++e) {
        EXPECT_EQ(report[e], (11 - e) * 100.0 + 30 + e) << e;
        EXPECT_EQ(status[e], 0) << e;
    }

    // Clearing an entry keeps its channel; it then reports that channel's code 0 cell.
    EXPECT_EQ(vqscopesim_measure_list_measurement_clear(2, 5), 0);
    EXPECT_EQ(vqscopesim_measurement_lists[2][5].channel, 6);
    EXPECT_EQ(vqscopesim_measurement_lists[2][5].measurement, 0);
    EXPECT_EQ(vqscopesim_measure_list_report(2, report), 0);
    EXPECT_EQ(report[5], 600.0);

    // An entry written straight into the records without a cell reads 0.0.
    vqscopesim_measurement_lists[2][0] = {12, 40};
    vqscopesim_measurement_lists[2][1] = {-3, 5};
    EXPECT_EQ(vqscopesim_measure_list_report(2, report), 0);
    EXPECT_EQ(report[0], 0.0);
    EXPECT_EQ(report[1], 0.0);
    EXPECT_EQ(report[2], 900.0 + 32);

    // Clearing the list zeroes every entry and keeps it on; the other lists are untouched.
    EXPECT_EQ(vqscopesim_measure_list_clear(2), 0);
    for (const auto &s : vqscopesim_measurement_lists[2]) {
        EXPECT_EQ(s.channel, 0);
        EXPECT_EQ(s.measurement, 0);
    }
    EXPECT_EQ(vqscopesim_measurement_list_state[2], 1);
    EXPECT_EQ(vqscopesim_measure_list_report(2, report), 0);
    // The list is still on, so these zeros come from the table, where cell [0][0] holds 0 * 100 +
    // 0.
    for (double r : report) EXPECT_EQ(r, 0.0);  // INP1, "NONE": cell [0][0]
    EXPECT_EQ(vqscopesim_measurement_list_state[1], 0);

    // Switched off again: zeros and the off status.
    EXPECT_EQ(vqscopesim_measure_list_measurement(2, 0, 3, 3), 0);
    EXPECT_EQ(vqscopesim_measure_list_enable(2, 0), 0);
    EXPECT_EQ(vqscopesim_measure_list_report_status(2, report, status), 0);
    EXPECT_EQ(report[0], 0.0);
    EXPECT_EQ(status[0], 2048);
}

// ---- cursors --------------------------------------------------------------------------------

TEST_F(SimTest, CursorTwinsStoreBothCursorsAndRefuseAnyOther) {
    open();
    EXPECT_EQ(vqscopesim_single_cursor_time(0, 3e-6), 0);
    EXPECT_EQ(vqscopesim_single_cursor_time(1, 1e-6), 0);
    EXPECT_EQ(vqscopesim_single_cursor_magnitude(0, 0.5), 0);
    EXPECT_EQ(vqscopesim_single_cursor_magnitude(1, 2.0), 0);
    // A copy, unlike the reference taken in the loop below, so it keeps the values from before the
    // refused calls.
    const vqscopesim_cursors_record before = vqscopesim_cursors_state;
    EXPECT_EQ(before.time1, 3e-6);
    EXPECT_EQ(before.time2, 1e-6);
    EXPECT_EQ(before.magnitude1, 0.5);
    EXPECT_EQ(before.magnitude2, 2.0);

    double v = -9;
    // Only cursors 0 and 1 exist. Any other index returns 1, stores nothing and leaves the output
    // at -9.
    for (int cursor : {2, -1, 100}) {
        SCOPED_TRACE(cursor);
        EXPECT_EQ(vqscopesim_single_cursor_time(cursor, 1.0), 1);
        EXPECT_EQ(vqscopesim_single_cursor_magnitude(cursor, 1.0), 1);
        EXPECT_EQ(vqscopesim_single_cursor_time_query(cursor, &v), 1);
        EXPECT_EQ(vqscopesim_single_cursor_magnitude_query(cursor, &v), 1);
        EXPECT_EQ(v, -9);
        const auto &now = vqscopesim_cursors_state;
        EXPECT_EQ(now.time1, before.time1);
        EXPECT_EQ(now.time2, before.time2);
        EXPECT_EQ(now.magnitude1, before.magnitude1);
        EXPECT_EQ(now.magnitude2, before.magnitude2);
    }

    EXPECT_EQ(vqscopesim_single_cursor_time_query(1, &v), 0);
    EXPECT_EQ(v, 1e-6);
    EXPECT_EQ(vqscopesim_single_cursor_magnitude_query(0, &v), 0);
    EXPECT_EQ(v, 0.5);
    EXPECT_EQ(vqscopesim_single_cursor_time_delta(&v), 0);
    // The difference is second minus first and keeps its sign: 1 us - 3 us = -2 us, while the
    // magnitudes give 2.0 - 0.5 = 1.5. A caller that wants a distance has to take the absolute
    // value.
    EXPECT_DOUBLE_EQ(v, -2e-6);
    EXPECT_EQ(vqscopesim_single_cursor_magnitude_delta(&v), 0);
    EXPECT_EQ(v, 1.5);

    int i = 0;
    EXPECT_EQ(vqscopesim_cursors_source(7), 0);
    EXPECT_EQ(vqscopesim_cursors_source_query(&i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(vqscopesim_cursors_snap(1), 0);
    EXPECT_EQ(vqscopesim_cursors_snap_query(&i), 0);
    EXPECT_EQ(i, 1);
}

}  // namespace
