// The simulated calc channels and limit and mask tests: what each setting stores, the channel
// checks and refusals, the limit verdict and report, the mask gate, and the public functions'
// routing of codes to the twins unchanged.
#include <cmath>
#include <cstring>
#include <limits>

#include "support/standin.hpp"

namespace {

// Checks the simulated calc channels 4 to 7 by storing settings through the public functions or
// directly through the twins, then reading them back by query and from the simulator's global
// records. Two indexings matter throughout: calc records are found at channel minus 4, while
// enable, format, range and offset sit in the channel record at the channel number itself. The
// fixture opens the simulator before each test, and its snapshots let the refusal tests show that
// a refused call stored nothing. The mask gate tests build on the same fixture with a fixed
// timebase.
class SimCalc : public vqtest::SimTest {
protected:
    void SetUp() override { sim = open(); }

    // Snapshot of every record a calc or limit twin could write.
    struct Records {
        // One record for each of the calc channels 4 to 7; channel 6, for example, is index 2.
        vqscopesim_calc_record calc[4];
        vqscopesim_channel_record channel[VQSCOPESIM_CHANNELS];
        vqscopesim_limit_record limit;
        vqscopesim_measurement_record measurements;
    };
    // The two tables are arrays, which C++ cannot assign, so they are copied with memcpy; the
    // limit and measurement records are plain struct assignments.
    static Records snapshot() {
        Records r;
        std::memcpy(r.calc, vqscopesim_calc_channel, sizeof r.calc);
        std::memcpy(r.channel, vqscopesim_channel_preamble, sizeof r.channel);
        r.limit = vqscopesim_limit;
        r.measurements = vqscopesim_measurements;
        return r;
    }
    // Compares bytes, not values: a NaN matches an identical NaN, which == on doubles would deny,
    // and 0.0 differs from -0.0.
    static bool same(const Records &a, const Records &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Handle from SetUp. The public functions take it as their first argument; the twins take none
    // and act on the global state directly.
    int sim = -1;
};

TEST_F(SimCalc, TheResetSetsEachCalcChannelToAddOfTheFirstTwoInputs) {
    for (int c = 4; c < 8; ++c) {
        SCOPED_TRACE(c);
        // The outputs start at -1, which is none of the expected values, so a query that returned
        // 0 without writing would be noticed.
        int function = -1, first = -1, second = -1, type = -1, limit = -1, method = -1;
        EXPECT_EQ(vqscopeM_single_calculate_function_query(sim, c, &function, &first, &second), 0);
        EXPECT_EQ(vqscopeM_single_calculate_measure_type_query(sim, c, &type), 0);
        EXPECT_EQ(vqscopeM_single_calculate_limit_test_measurement_query(sim, c, &limit), 0);
        EXPECT_EQ(vqscopeM_calculate_mask_test_method_query(sim, c, &method), 0);
        EXPECT_EQ(function, 0);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(limit, 1);
        EXPECT_EQ(method, 0);
        double start = -1, stop = -1;
        EXPECT_EQ(vqscopeM_single_calculate_mask_test_gate_time_query(sim, c, &start, &stop), 0);
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(stop, 0.0);
    }
}

// ---- stored settings ------------------------------------------------------------------------

TEST_F(SimCalc, SettingsAreStoredInTheirRecordsAndReadBack) {
    // Channel 5 uses calc record 1, which has a neighbour on each side; records 0 and 2 are
    // checked further down for stray writes.
    EXPECT_EQ(vqscopeM_calc_channel_enable(sim, 5, 1), 0);
    EXPECT_EQ(vqscopeM_calc_channel_format(sim, 5, 3), 0);
    EXPECT_EQ(vqscopeM_single_calculate_range(sim, 5, 4.5), 0);
    EXPECT_EQ(vqscopeM_single_calculate_offset(sim, 5, -0.5), 0);
    EXPECT_EQ(vqscopeM_calculate_position(sim, 5, 0.3), 0);
    EXPECT_EQ(vqscopeM_single_calculate_time_transform_points(sim, 5, 2048), 0);
    EXPECT_EQ(vqscopeM_single_calculate_measure_type(sim, 5, 26), 0);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_measurement(sim, 5, 18), 0);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_lower_limit(sim, 5, -1.25), 0);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_upper_limit(sim, 5, 2.75), 0);
    EXPECT_EQ(vqscopeM_single_calculate_mask_test_lower_reference(sim, 5, 8), 0);
    EXPECT_EQ(vqscopeM_single_calculate_mask_test_upper_reference(sim, 5, 10), 0);
    EXPECT_EQ(vqscopeM_calculate_mask_test_method(sim, 5, 1), 0);
    // The limit number and the two mask offsets take no channel. There is one of each for the
    // whole simulator, held in the limit record and not in a calc record.
    EXPECT_EQ(vqscopeM_single_calculate_limit_number(sim, 6), 0);
    EXPECT_EQ(vqscopeM_calculate_mask_test_horizontal_offset(sim, 1e-9), 0);
    EXPECT_EQ(vqscopeM_calculate_mask_test_vertical_offset(sim, 0.125), 0);

    // The same channel is index 5 in this table and index 1 in the calc table below.
    const vqscopesim_channel_record &ch = vqscopesim_channel_preamble[5];
    EXPECT_EQ(ch.enabled, 1);
    EXPECT_EQ(ch.format, 3);
    EXPECT_EQ(ch.range, 4.5);
    EXPECT_EQ(ch.offset, -0.5);
    const vqscopesim_calc_record &r = vqscopesim_calc_channel[1];
    // Exact comparison works even for 0.3, which has no exact binary form, because the value is
    // stored and returned without arithmetic and so equals the same literal.
    EXPECT_EQ(r.position, 0.3);
    EXPECT_EQ(r.transform_points, 2048);
    EXPECT_EQ(r.measure_type, 26);
    EXPECT_EQ(r.limit_measurement, 18);
    EXPECT_EQ(r.limit_lower, -1.25);
    EXPECT_EQ(r.limit_upper, 2.75);
    EXPECT_EQ(r.mask_lower_reference, 8);
    EXPECT_EQ(r.mask_upper_reference, 10);
    EXPECT_EQ(r.mask_method, 1);
    EXPECT_EQ(vqscopesim_limit.number, 6);
    EXPECT_EQ(vqscopesim_limit.mask_horizontal_offset, 1e-9);
    EXPECT_EQ(vqscopesim_limit.mask_vertical_offset, 0.125);
    // The neighbouring calc record saw nothing of it.
    EXPECT_EQ(vqscopesim_calc_channel[0].limit_measurement, 1);
    EXPECT_EQ(vqscopesim_calc_channel[2].mask_method, 0);

    // Both variables are reused from query to query. Each expected value differs from the one
    // before it in the same variable, so a query that wrote nothing would leave a stale value that
    // fails.
    int i = -1;
    double d = -1;
    EXPECT_EQ(vqscopeM_calc_channel_query(sim, 5, &i), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(vqscopeM_calc_channel_format_query(sim, 5, &i), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(vqscopeM_single_calculate_range_query(sim, 5, &d), 0);
    EXPECT_EQ(d, 4.5);
    EXPECT_EQ(vqscopeM_single_calculate_offset_query(sim, 5, &d), 0);
    EXPECT_EQ(d, -0.5);
    EXPECT_EQ(vqscopeM_calculate_position_query(sim, 5, &d), 0);
    EXPECT_EQ(d, 0.3);
    EXPECT_EQ(vqscopeM_single_calculate_time_transform_points_query(sim, 5, &i), 0);
    EXPECT_EQ(i, 2048);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_lower_limit_query(sim, 5, &d), 0);
    EXPECT_EQ(d, -1.25);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_upper_limit_query(sim, 5, &d), 0);
    EXPECT_EQ(d, 2.75);
    EXPECT_EQ(vqscopeM_single_calculate_mask_test_upper_reference_query(sim, 5, &i), 0);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(vqscopeM_single_calculate_limit_number_query(sim, &i), 0);
    EXPECT_EQ(i, 6);
    EXPECT_EQ(vqscopeM_calculate_mask_test_horizontal_offset_query(sim, &d), 0);
    EXPECT_EQ(d, 1e-9);
    EXPECT_EQ(vqscopeM_calculate_mask_test_vertical_offset_query(sim, &d), 0);
    EXPECT_EQ(d, 0.125);

    int source = -1, lower = -1, upper = -1, number = -1;
    // This aggregate gathers from two places: the references 8 and 10 come from channel 5's own
    // record, the number 6 from the shared limit record.
    EXPECT_EQ(vqscopeM_calculate_mask_test_query(sim, 5, &source, &lower, &upper, &number), 0);
    EXPECT_EQ(lower, 8);
    EXPECT_EQ(upper, 10);
    EXPECT_EQ(number, 6);
}

TEST_F(SimCalc, CodesReachTheTwinsUnchanged) {
    // On hardware these would go out as "HANN", "MLIN" and -220; the simulator keeps the code.
    EXPECT_EQ(vqscopeM_single_calculate_fft_window(sim, 4, 9), 0);
    EXPECT_EQ(vqscopesim_calc_channel[0].fft_window, 9);
    EXPECT_EQ(vqscopeM_calc_channel_format(sim, 4, 7), 0);
    EXPECT_EQ(vqscopesim_channel_preamble[4].format, 7);
    EXPECT_EQ(vqscopeM_single_calculate_function(sim, 4, 14, 0, 1), 0);
    int function = -1, first = -1, second = -1;
    EXPECT_EQ(vqscopeM_single_calculate_function_query(sim, 4, &function, &first, &second), 0);
    EXPECT_EQ(function, 14);
    int window = -1;
    // One call stores both the source, 2, and the window, 3, and the paired query returns them in
    // the same order.
    EXPECT_EQ(vqscopeM_calculate_fft(sim, 6, 2, 3), 0);
    EXPECT_EQ(vqscopeM_calculate_fft_query(sim, 6, &first, &window), 0);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(window, 3);
}

TEST_F(SimCalc, TransformsAndTestsSetTheFunctionAndTheFirstSource) {
    // The setters have different parameters, so each is wrapped in a lambda that supplies channel
    // 5 and its own values. A lambda without captures converts to the plain function pointer held
    // here, which is why the handle is passed in.
    struct Case {
        const char *name;
        int (*set)(int handle);
        int function, source1;
    };
    // The first three setters imply their function code, 9, 10 and 8, while the last one stores
    // the 7 it is given.
    const Case cases[] = {
        {"fft", [](int h) { return vqscopeM_single_calculate_fft(h, 5, 0); }, 9, 0},
        {"time transform", [](int h) { return vqscopeM_single_calculate_time_transform(h, 5, 9); }, 10, 9},
        {"limit test", [](int h) { return vqscopeM_single_calculate_limit_test(h, 5, 2); }, 8, 2},
        {"function", [](int h) { return vqscopeM_calculate_function(h, 5, 7, 3, 11, 0, 0.0, 0.0); }, 7, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Plants a second source that no case passes, so it can be seen whether a setter leaves
        // that field alone.
        vqscopesim_calc_channel[1].source2 = 6;
        EXPECT_EQ(c.set(sim), 0);
        int function = -1, first = -1, second = -1;
        EXPECT_EQ(vqscopeM_single_calculate_function_query(sim, 5, &function, &first, &second), 0);
        EXPECT_EQ(function, c.function);
        EXPECT_EQ(first, c.source1);
        // Only the general function setter takes a second source, 11. After the other three the
        // planted 6 must still be there.
        EXPECT_EQ(second, c.function == 7 ? 11 : 6);
    }
    // The measurement source replaces the first source and leaves the function alone.
    EXPECT_EQ(vqscopeM_calculate_measurement(sim, 5, 1, 13), 0);
    int source = -1, type = -1;
    EXPECT_EQ(vqscopeM_calculate_measurement_query(sim, 5, &source, &type), 0);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(type, 13);
    // The 7 was stored by the last row of the table, so this check depends on that row staying
    // last.
    EXPECT_EQ(vqscopesim_calc_channel[1].function, 7);
}

// ---- channel checks -------------------------------------------------------------------------

struct Twin {
    const char *name;
    // Takes only the channel; the lambda fills in the remaining arguments, so one loop can run
    // queries and setters alike. The result is 0 when the channel is accepted and 1 when it is
    // refused.
    int (*call)(int channel);
};

// Every twin that addresses a calc record. The queries are given outputs that must stay as
// they are; the setters must store nothing.
int g_int = -5;
// The outputs live at namespace scope because a lambda without captures cannot use a local
// variable of the test. They keep what is written to them, so the refusals have to be checked
// before the first accepted query runs.
unsigned g_unsigned = 5;
double g_double = -5.0;

// Some queries are given the same variable for several outputs. That is enough here: a refused
// call must leave it alone, and for an accepted call only the status is examined.
const Twin kCalcRecordTwins[] = {
    {"function query", [](int c) { return vqscopesim_single_calculate_function_query(c, &g_int, &g_int, &g_int); }},
    {"window query", [](int c) { return vqscopesim_single_calculate_fft_window_query(c, &g_int); }},
    {"points query", [](int c) { return vqscopesim_single_calculate_time_transform_points_query(c, &g_int); }},
    {"measure source query", [](int c) { return vqscopesim_single_calculate_measure_source_query(c, &g_int); }},
    {"measure type query", [](int c) { return vqscopesim_single_calculate_measure_type_query(c, &g_int); }},
    {"limit measurement query", [](int c) { return vqscopesim_single_calculate_limit_test_measurement_query(c, &g_int); }},
    {"lower limit query", [](int c) { return vqscopesim_single_calculate_limit_test_lower_limit_query(c, &g_double); }},
    {"upper limit query", [](int c) { return vqscopesim_single_calculate_limit_test_upper_limit_query(c, &g_double); }},
    {"lower mask query", [](int c) { return vqscopesim_single_calculate_mask_test_lower_reference_query(c, &g_int); }},
    {"upper mask query", [](int c) { return vqscopesim_single_calculate_mask_test_upper_reference_query(c, &g_int); }},
    {"position query", [](int c) { return vqscopesim_calculate_position_query(c, &g_double); }},
    {"method query", [](int c) { return vqscopesim_calculate_mask_test_method_query(c, &g_int); }},
    {"gate time query", [](int c) { return vqscopesim_single_calculate_mask_test_gate_time_query(c, &g_double, &g_double); }},
    {"gate points query", [](int c) { return vqscopesim_single_calculate_mask_test_gate_points_query(c, &g_unsigned, &g_unsigned); }},
    {"gate frequency query", [](int c) { return vqscopesim_single_calculate_mask_test_gate_frequency_query(c, &g_double, &g_double); }},
    {"fail", [](int c) { return vqscopesim_calculate_limit_test_fail(c, &g_int); }},
    {"report", [](int c) {
         // The report fills two counts and five doubles, so a refusal has to hold back seven
         // outputs.
         return vqscopesim_calculate_limit_test_report(c, &g_unsigned, &g_unsigned, &g_double, &g_double, &g_double,
                                                       &g_double, &g_double);
     }},
    {"position", [](int c) { return vqscopesim_calculate_position(c, 1.0); }},
    {"function", [](int c) { return vqscopesim_single_calculate_function(c, 3, 1, 2); }},
    {"fft", [](int c) { return vqscopesim_single_calculate_fft(c, 1); }},
    {"window", [](int c) { return vqscopesim_single_calculate_fft_window(c, 1); }},
    {"time transform", [](int c) { return vqscopesim_single_calculate_time_transform(c, 1); }},
    {"points", [](int c) { return vqscopesim_single_calculate_time_transform_points(c, 77); }},
    {"measure source", [](int c) { return vqscopesim_single_calculate_measure_source(c, 3); }},
    {"measure type", [](int c) { return vqscopesim_single_calculate_measure_type(c, 3); }},
    {"limit test", [](int c) { return vqscopesim_single_calculate_limit_test(c, 3); }},
    {"limit measurement", [](int c) { return vqscopesim_single_calculate_limit_test_measurement(c, 3); }},
    {"lower limit", [](int c) { return vqscopesim_single_calculate_limit_test_lower_limit(c, 3.0); }},
    {"upper limit", [](int c) { return vqscopesim_single_calculate_limit_test_upper_limit(c, 3.0); }},
    {"method", [](int c) { return vqscopesim_calculate_mask_test_method(c, 1); }},
    {"lower mask", [](int c) { return vqscopesim_single_calculate_mask_test_lower_reference(c, 9); }},
    {"upper mask", [](int c) { return vqscopesim_single_calculate_mask_test_upper_reference(c, 9); }},
    {"gate time", [](int c) { return vqscopesim_single_calculate_mask_test_gate_time(c, 0.0, 1e-6); }},
    {"gate points", [](int c) { return vqscopesim_single_calculate_mask_test_gate_points(c, 1, 2); }},
    {"gate frequency", [](int c) { return vqscopesim_single_calculate_mask_test_gate_frequency(c, 0.0, 1e6); }},
    {"gate cursors", [](int c) { return vqscopesim_single_calculate_mask_test_gate_cursors(c); }},
};

TEST_F(SimCalc, TwinsOfTheCalcRecordRefuseEveryOtherChannelAndTouchNothing) {
    // Gives the gate cursors entry two distinct times to work from, in place of whatever opening
    // left there.
    vqscopesim_cursors_state.time1 = 1e-7;
    vqscopesim_cursors_state.time2 = 2e-7;
    const Records before = snapshot();
    for (const Twin &t : kCalcRecordTwins) {
        // 3 and 8 lie directly outside the calc range, while 0 and 11 have a channel record but no
        // calc record. 65540 is 65536 + 4 and would pass for channel 4 if it were cut to 16 bits.
        // Subtracting 4 from the smallest int would overflow, so the range has to be checked
        // before the index is formed.
        for (int channel : {-1, 0, 3, 8, 11, 12, 65540, std::numeric_limits<int>::min()}) {
            SCOPED_TRACE(testing::Message() << t.name << " " << channel);
            EXPECT_EQ(t.call(channel), 1);
        }
    }
    EXPECT_TRUE(same(before, snapshot()));
    // The queries were refused as well, so the shared outputs must still hold their initial
    // values.
    EXPECT_EQ(g_int, -5);
    EXPECT_EQ(g_unsigned, 5u);
    EXPECT_EQ(g_double, -5.0);
    // And each accepts every calc channel.
    for (const Twin &t : kCalcRecordTwins) {
        // This loop has to follow the comparison with the snapshot, since the setters now do write
        // into the records.
        for (int channel = 4; channel < 8; ++channel) {
            SCOPED_TRACE(testing::Message() << t.name << " " << channel);
            EXPECT_EQ(t.call(channel), 0);
        }
    }
}

TEST_F(SimCalc, ChannelRecordTwinsServeEveryChannelWithARecord) {
    // These four settings belong to the channel record, so their twins take every channel from 0
    // up to the table size, including 0 and 11, which the calc record twins refuse.
    for (int channel = 0; channel < VQSCOPESIM_CHANNELS; ++channel) {
        SCOPED_TRACE(channel);
        // The enable value is stored as given and not reduced to 0 or 1.
        EXPECT_EQ(vqscopesim_calc_channel_enable(channel, 7), 0);
        // Values are derived from the channel so that a write to the wrong record shows: channel 6
        // gets format 7, range 3.0 and offset -1.5. The factors are exact in binary, so the plain
        // comparisons below hold.
        EXPECT_EQ(vqscopesim_calc_channel_format(channel, channel + 1), 0);
        EXPECT_EQ(vqscopesim_single_calculate_range(channel, 0.5 * channel), 0);
        EXPECT_EQ(vqscopesim_single_calculate_offset(channel, -0.25 * channel), 0);
        EXPECT_EQ(vqscopesim_channel_preamble[channel].enabled, 7);
        EXPECT_EQ(vqscopesim_channel_preamble[channel].format, channel + 1);
        EXPECT_EQ(vqscopesim_channel_preamble[channel].range, 0.5 * channel);
        EXPECT_EQ(vqscopesim_channel_preamble[channel].offset, -0.25 * channel);
        int i = -1;
        // The start value must not be an offset written by this loop. These run from 0 down to
        // -2.75, and -1 would be the right answer for channel 4.
        double d = 99;
        EXPECT_EQ(vqscopesim_calc_channel_format_query(channel, &i), 0);
        EXPECT_EQ(i, channel + 1);
        EXPECT_EQ(vqscopesim_single_calculate_offset_query(channel, &d), 0);
        EXPECT_EQ(d, -0.25 * channel);
    }
    // Taken after the loop above, so the refused calls are judged against records that hold
    // different values for different channels.
    const Records before = snapshot();
    // -1 and 12 are the first numbers outside the table at either end; 1000 is far beyond it.
    for (int channel : {-1, 12, 1000}) {
        SCOPED_TRACE(channel);
        int i = -5;
        double d = -5;
        EXPECT_EQ(vqscopesim_calc_channel_enable(channel, 1), 1);
        EXPECT_EQ(vqscopesim_calc_channel_format(channel, 1), 1);
        EXPECT_EQ(vqscopesim_single_calculate_range(channel, 1.0), 1);
        EXPECT_EQ(vqscopesim_single_calculate_offset(channel, 1.0), 1);
        EXPECT_EQ(vqscopesim_calc_channel_query(channel, &i), 1);
        EXPECT_EQ(vqscopesim_calc_channel_format_query(channel, &i), 1);
        EXPECT_EQ(vqscopesim_single_calculate_range_query(channel, &d), 1);
        EXPECT_EQ(vqscopesim_single_calculate_offset_query(channel, &d), 1);
        EXPECT_EQ(i, -5);
        EXPECT_EQ(d, -5);
    }
    EXPECT_TRUE(same(before, snapshot()));
}

TEST_F(SimCalc, FunctionsWithoutATwinReturnZeroAndChangeNothing) {
    const Records before = snapshot();
    // Each call succeeds on the simulator but has no stored state to act on, so the snapshot must
    // still match afterwards.
    EXPECT_EQ(vqscopeM_calculate_immediate(sim, 4), 0);
    EXPECT_EQ(vqscopeM_calculate_measure_clear(sim, 11), 0);
    EXPECT_EQ(vqscopeM_calculate_limit_test_clear(sim, 0), 0);
    EXPECT_TRUE(same(before, snapshot()));
    // The public function checks the channel even where no twin exists. Its refusal is -220,
    // unlike the 1 that a twin returns.
    EXPECT_EQ(vqscopeM_calculate_immediate(sim, 12), -220);
}

// ---- limit verdict and report ----------------------------------------------------------------

TEST_F(SimCalc, TheVerdictComparesTheResultCellWithTheLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row is a result cell, the state of its source channel, the two limits and the verdict
    // they must give.
    struct Case {
        const char *name;
        int source;
        int measurement;
        double cell;  // written into the result table at [source][measurement]
        int enabled;
        double lower, upper;
        int fail;
    };
    // The limits are inclusive: 0.0 between 0.0 and 0.0 passes, and so does 1.0 against an upper
    // limit of 1.0. An ordered comparison with NaN is false, so neither a NaN cell nor NaN limits
    // can fail. A source that is off passes even though its cell, 0.0, is below 0.5.
    const Case cases[] = {
        {"below the lower limit", 0, 13, 0.0, 1, 0.5, 1.0, 1},
        {"inside", 0, 13, 0.0, 1, -1.0, 1.0, 0},
        {"equal to both limits", 1, 2, 0.0, 1, 0.0, 0.0, 0},
        {"above the upper limit", 1, 2, 0.0, 1, -1.0, -0.1, 1},
        {"a real cell inside", 2, 26, 0.7, 1, 0.5, 1.0, 0},
        {"a real cell above", 2, 26, 1.5, 1, 0.5, 1.0, 1},
        {"a real cell on the upper limit", 9, 39, 1.0, 1, 0.5, 1.0, 0},
        {"not a number passes", 3, 0, nan, 1, 0.5, 1.0, 0},
        {"not-a-number limits pass", 0, 13, 0.0, 1, nan, nan, 0},
        {"source off passes", 0, 13, 0.0, 0, 0.5, 1.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again puts the calc settings back between cases. It has to come before the cell
        // and the enable flag are written, and its handle is not kept: the case goes on with the
        // one from SetUp.
        open();
        vqscopesim_channel_measurements[c.source][c.measurement] = c.cell;
        vqscopesim_channel_preamble[c.source].enabled = c.enabled;
        // Asserted, not expected, because the verdict and report below mean nothing if the test
        // was not set up.
        ASSERT_EQ(vqscopeM_calculate_limit_test(sim, 6, c.source, c.measurement, c.lower, c.upper, 1), 0);
        int fail = -5;
        EXPECT_EQ(vqscopeM_calculate_limit_test_fail(sim, 6, &fail), 0);
        EXPECT_EQ(fail, c.fail);

        unsigned tested = 99, failures = 99;
        double s[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(vqscopeM_calculate_limit_test_report(sim, 6, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
        // A source that is off contributes no data, so the report shows zeros whatever the cell
        // holds. A cell of 1.5 with an upper limit of 1.0 gives one tested, one failure and 1.5 in
        // four of the five values.
        double v = c.enabled ? c.cell : 0.0;
        EXPECT_EQ(tested, c.enabled ? 1u : 0u);
        EXPECT_EQ(failures, static_cast<unsigned>(c.fail));
        // Index 3 is left out because it does not repeat the cell: it stays 0.0 in every case,
        // even for a NaN cell.
        for (int i : {0, 1, 2, 4}) {
            // NaN is not equal to itself, so the equality check would fail here even when the
            // report is right.
            if (std::isnan(v))
                EXPECT_TRUE(std::isnan(s[i])) << i;
            else
                EXPECT_EQ(s[i], v) << i;
        }
        EXPECT_EQ(s[3], 0.0);
    }
}

TEST_F(SimCalc, AMaskTestHasNoVerdictAndAZeroReport) {
    // Source 0 is the one given to the mask test below, and measurement 1 is the code the reset
    // stores for the limit test, so this is the cell a limit verdict would look at.
    vqscopesim_channel_measurements[0][1] = 5.0;  // would fail as a limit test
    ASSERT_EQ(vqscopeM_calculate_mask_test(sim, 4, 0, 8, 9, 1), 0);
    int fail = -5;
    // The verdict is refused and its output left alone, whereas the report further down succeeds
    // and writes zeros. A caller can tell from the first status, but not from the second, that no
    // limit test is selected.
    EXPECT_EQ(vqscopeM_calculate_limit_test_fail(sim, 4, &fail), 1);
    EXPECT_EQ(fail, -5);
    unsigned tested = 99, failures = 99;
    double s[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(vqscopeM_calculate_limit_test_report(sim, 4, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
    EXPECT_EQ(tested, 0u);
    EXPECT_EQ(failures, 0u);
    for (double x : s) EXPECT_EQ(x, 0.0);
}

TEST_F(SimCalc, StoredValuesWithoutARecordAreNeverUsedAsIndexes) {
    // Only a direct twin call can store these; the public functions convert first.
    for (int source : {12, -3, 1 << 20}) {
        SCOPED_TRACE(source);
        // The twin checks the calc channel, 5, but stores any source it is given. The range check
        // therefore falls to the code that later uses the source as an index.
        ASSERT_EQ(vqscopesim_single_calculate_limit_test(5, source), 0);
        // A lower limit of 0.5 tells the two possible treatments apart: a missing source read as a
        // value of 0.0 would fail, while one that counts as off passes.
        ASSERT_EQ(vqscopesim_single_calculate_limit_test_lower_limit(5, 0.5), 0);
        int fail = -5;
        EXPECT_EQ(vqscopesim_calculate_limit_test_fail(5, &fail), 0);
        EXPECT_EQ(fail, 0) << "a source without a record counts as off";
        unsigned tested = 99, failures = 99;
        double s[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(vqscopesim_calculate_limit_test_report(5, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
        EXPECT_EQ(tested, 0u);
        EXPECT_EQ(s[0], 0.0);
    }
    // Restores a source that has a record, so that only the measurement code is out of range in
    // the loop below.
    ASSERT_EQ(vqscopesim_single_calculate_limit_test(5, 0), 0);
    for (int code : {41, -1, 1000}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(vqscopesim_single_calculate_limit_test_measurement(5, code), 0);
        int fail = -5;
        // An unusable measurement code is refused with 1 and writes nothing, unlike an unusable
        // source, which gives a successful verdict of 0.
        EXPECT_EQ(vqscopesim_calculate_limit_test_fail(5, &fail), 1);
        EXPECT_EQ(fail, -5);
        unsigned tested = 99, failures = 99;
        double s[5] = {-1, -1, -1, -1, -1};
        // The report does not pass the refusal on: it returns 0 with nothing tested and zero
        // values.
        EXPECT_EQ(vqscopesim_calculate_limit_test_report(5, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
        EXPECT_EQ(tested, 0u);
        EXPECT_EQ(s[4], 0.0);
    }
}

// ---- mask gate --------------------------------------------------------------------------------

class SimMaskGate : public SimCalc {
protected:
    void SetUp() override {
        // The base opens the simulator first, so the timebase written below is the last one set
        // and stays in force for the test.
        SimCalc::SetUp();
        vqscopesim_horizontal_state.points = 1024;
        vqscopesim_horizontal_state.interval = I;
    }
    // Powers of two, so that every fraction of the record below is exact and no truncation
    // of a point number depends on rounding.
    static constexpr double I = 1.0 / 1073741824.0;  // 2^-30 s
    // Point p lies at time p * I, so point 256 is T / 4 and point 1024 is the end of the record.
    static constexpr double T = 1024 * I;            // record time, 2^-20 s
    // Frequency runs linearly over the record just as time does: point 256 of 1024 stands for F /
    // 4, and the last point for F, which is 2^31 Hz.
    static constexpr double F = 2.0 / I;             // frequency at the end of the record

    // Takes the channel number, 4 to 7, and subtracts 4 for the index without checking it. Times
    // and frequencies may differ by a few units in the last place; the points must match exactly.
    static void expect_gate(int calc, double t0, double t1, unsigned p0, unsigned p1, double f0, double f1) {
        const vqscopesim_calc_record &r = vqscopesim_calc_channel[calc - 4];
        EXPECT_DOUBLE_EQ(r.gate_start_time, t0);
        EXPECT_DOUBLE_EQ(r.gate_stop_time, t1);
        EXPECT_EQ(r.gate_start_point, p0);
        EXPECT_EQ(r.gate_stop_point, p1);
        EXPECT_DOUBLE_EQ(r.gate_start_frequency, f0);
        EXPECT_DOUBLE_EQ(r.gate_stop_frequency, f1);
    }
};

TEST_F(SimMaskGate, EverySetterWritesAllSixFieldsOfItsOwnCalcRecord) {
    // Copies of what the setters must not touch: the measurement gate, which is a separate record,
    // and the calc record of channel 5, next to the one written here.
    const vqscopesim_measurement_record measurement_gate = vqscopesim_measurements;
    const vqscopesim_calc_record neighbour = vqscopesim_calc_channel[1];

    // Kind 0 takes times. The start, -1e-6, is raised to 0, and the stop, 5e-6, is cut to the
    // record time T, about 0.95e-6. Points and frequencies follow from the limited times.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(sim, 6, 0, -1e-6, 5e-6), 0);
    expect_gate(6, 0.0, T, 0, 1024, 0.0, F);
    // Kind 1 takes points, passed as doubles and truncated: 256.9 becomes 256 and 128.2 becomes
    // 128. A stop before the start is moved up to the start, so the gate closes at 256 and the two
    // are not swapped.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(sim, 6, 1, 256.9, 128.2), 0);
    expect_gate(6, T / 4, T / 4, 256, 256, F / 4, F / 4);
    // Here the stop is past the end and is cut to 1024, while the start stays at 256.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(sim, 6, 1, 256, 5000), 0);
    expect_gate(6, T / 4, T, 256, 1024, F / 4, F);
    // Kind 2 takes frequencies. The stop, 2, is raised to the start, 5. The matching point, 5 / F
    // * 1024, is about 0.0000024 and truncates to 0, yet the time keeps its fraction, so it is not
    // worked out from the stored point.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(sim, 6, 2, 5, 2), 0);
    expect_gate(6, T * 5 / F, T * 5 / F, 0, 0, 5, 5);
    // The cursors are set in reverse order. Unlike the other kinds, this one puts the earlier time
    // first: T / 8 and 3 * T / 8 give points 128 and 384. The gate comes from the cursors alone,
    // so the two zeros passed with kind 3 have no effect.
    vqscopesim_cursors_state.time1 = 3 * T / 8;
    vqscopesim_cursors_state.time2 = T / 8;
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate(sim, 6, 3, 0, 0), 0);
    expect_gate(6, T / 8, 3 * T / 8, 128, 384, F / 8, 3 * F / 8);

    EXPECT_EQ(std::memcmp(&measurement_gate, &vqscopesim_measurements, sizeof measurement_gate), 0);
    EXPECT_EQ(std::memcmp(&neighbour, &vqscopesim_calc_channel[1], sizeof neighbour), 0);
}

TEST_F(SimMaskGate, TheGateQueryReadsTheKindAsked) {
    // A single setter in points is enough to read the gate back in each unit, because it fills the
    // time and frequency fields as well.
    ASSERT_EQ(vqscopeM_single_calculate_mask_test_gate_points(sim, 7, 256, 512), 0);
    double a = -1, b = -1;
    // The points are stored as unsigned integers but come back through the double outputs that all
    // kinds share.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate_query(sim, 7, 1, &a, &b), 0);
    EXPECT_EQ(a, 256.0);
    EXPECT_EQ(b, 512.0);
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate_query(sim, 7, 2, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, F / 4);
    EXPECT_DOUBLE_EQ(b, F / 2);
    // Kind 3 has no unit of its own when read: it returns the gate's times.
    EXPECT_EQ(vqscopeM_calculate_mask_test_gate_query(sim, 7, 3, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, T / 4);
    EXPECT_DOUBLE_EQ(b, T / 2);
    // A refused channel writes nothing, through the points conversion too.
    a = b = -1;
    for (int kind : {0, 1, 2}) {
        EXPECT_EQ(vqscopeM_calculate_mask_test_gate_query(sim, 8, kind, &a, &b), 1) << kind;
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
    }
}

TEST_F(SimMaskGate, AGateStaysWhereItWasSetWhenTheTimebaseChanges) {
    ASSERT_EQ(vqscopeM_single_calculate_mask_test_gate_time(sim, 4, T / 4, T / 2), 0);
    // All six fields are worked out when the gate is set and are not derived again later. With the
    // new interval of 1e-9, T / 4 would fall on point 238, but the stored point must remain 256.
    vqscopesim_horizontal_state.points = 4000;
    vqscopesim_horizontal_state.interval = 1e-9;
    expect_gate(4, T / 4, T / 2, 256, 512, F / 4, F / 2);
}

TEST_F(SimCalc, MaskGenerationWritesZero) {
    int result = -5;
    EXPECT_EQ(vqscopesim_calculate_mask_test_generate_masks(4, &result), 0);
    EXPECT_EQ(result, 0);
    // Set back to -5 because the twin has already written 0, which would otherwise satisfy the
    // check on the public function.
    result = -5;
    EXPECT_EQ(vqscopeM_calculate_mask_test_generate_masks(sim, 7, &result), 0);
    EXPECT_EQ(result, 0);
}

}  // namespace
