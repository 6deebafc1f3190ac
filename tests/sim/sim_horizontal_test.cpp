// The simulated timebase, rate and range stepping, sample clock, input delay, segments and
// channel state, driven through the public functions on simulated handles.
#include <climits>
#include <cstring>

#include "sim/sim_models.hpp"

namespace {

class SimHorizontal : public vqtest::SimTest {};

TEST_F(SimHorizontal, TimebaseQueriesReportTheResetTimebase) {
    int h = open();
    uint32_t points = 0;
    double time = 0, offset = 0, interval = 0, rate = 0;
    EXPECT_EQ(vqscopeM_horizontal_query(h, &points, &time, &offset), 0);
    EXPECT_EQ(points, 1000u);
    EXPECT_DOUBLE_EQ(time, 2e-6);
    EXPECT_DOUBLE_EQ(offset, 1e-6);
    EXPECT_EQ(vqscopeM_horizontal_interval_query(h, &interval), 0);
    EXPECT_DOUBLE_EQ(interval, 2e-9);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 500e6);
}

TEST_F(SimHorizontal, SettersKeepTheRateOnTheLadder) {
    for (const char *resource : {"SIM VQ7312 VXI", "SIM VQ5821 PXI"}) {
        SCOPED_TRACE(resource);
        int h = open(resource);
        // More points at the same rate make a longer record ...
        EXPECT_EQ(vqscopeM_single_horizontal_points(h, 5000), 0);
        double time = 0, rate = 0;
        uint32_t points = 0;
        EXPECT_EQ(vqscopeM_single_horizontal_time_query(h, &time), 0);
        EXPECT_DOUBLE_EQ(time, 10e-6);
        // ... and a longer time at the same points a slower rate.
        EXPECT_EQ(vqscopeM_single_horizontal_time(h, 1e-3), 0);
        EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
        EXPECT_DOUBLE_EQ(rate, 5e6);
        EXPECT_EQ(vqscopeM_single_horizontal_points_query(h, &points), 0);
        EXPECT_EQ(points, 5000u);
        // 2900 points over 1 us want 2.9e9, which snaps down to 2e9; 3e9 snaps up to 4e9.
        // The point count follows the snapped rate.
        EXPECT_EQ(vqscopeM_horizontal(h, 2900, 1e-6, 0.0), 0);
        EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
        EXPECT_DOUBLE_EQ(rate, 2e9);
        EXPECT_EQ(vqscopeM_single_horizontal_points_query(h, &points), 0);
        EXPECT_EQ(points, 2000u);
        EXPECT_EQ(vqscopeM_horizontal(h, 3000, 1e-6, 0.0), 0);
        EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
        EXPECT_DOUBLE_EQ(rate, 4e9);
        EXPECT_EQ(vqscopeM_single_horizontal_points_query(h, &points), 0);
        EXPECT_EQ(points, 4000u);
    }
}

TEST_F(SimHorizontal, PeakDetectSnapsAtTenTimesTheRate) {
    int h = open();
    ASSERT_EQ(vqscopeM_single_acquisition_type(h, 3), 0);
    // The type change alone does not re-snap the timebase.
    double rate = 0;
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 500e6);
    // 1000 points over 2 us want 500e6: 5e9 at ten times snaps to 4e9, so 400e6.
    ASSERT_EQ(vqscopeM_horizontal(h, 1000, 2e-6, 0.0), 0);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 400e6);
    uint32_t points = 0;
    EXPECT_EQ(vqscopeM_single_horizontal_points_query(h, &points), 0);
    EXPECT_EQ(points, 800u);
}

TEST_F(SimHorizontal, OffsetReferenceIsAFractionOfTheRecordTime) {
    int h = open();
    ASSERT_EQ(vqscopeM_horizontal_offset_reference(h, 0.25), 0);
    double offset = 0, location = 0;
    EXPECT_EQ(vqscopeM_single_horizontal_offset_time_query(h, &offset), 0);
    EXPECT_DOUBLE_EQ(offset, 0.5e-6);
    EXPECT_EQ(vqscopeM_horizontal_offset_reference_query(h, &location), 0);
    EXPECT_DOUBLE_EQ(location, 0.25);
    // The offset time stays; a record twice as long puts it at half the fraction.
    ASSERT_EQ(vqscopeM_single_horizontal_points(h, 2000), 0);
    EXPECT_EQ(vqscopeM_horizontal_offset_reference_query(h, &location), 0);
    EXPECT_DOUBLE_EQ(location, 0.125);
}

TEST_F(SimHorizontal, NextSampleRateMultipliesUpAndDividesDownWithoutTheLadder) {
    int h = open();
    struct Case {
        double current;
        int step;
        double next;
    };
    const Case cases[] = {
        {1e6, 0, 1e6},        {1.234e6, 0, 1.234e6}, {1e6, 1, 2e6},    {1e6, 2, 3e6},
        {1e6, -1, 5e5},       {1e6, -2, 1e6 / 3},    {1e6, -3, 2.5e5}, {7e6, 9, 7e7},
        {1e6, INT_MAX, 1e6 * 2147483648.0},          {3e6, INT_MIN, 3e6 / 2147483649.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " step " << c.step);
        double next = -1;
        EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &c.current, c.step, &next), 0);
        EXPECT_DOUBLE_EQ(next, c.next);
    }
    // The timebase is not touched, and the rate may be stepped in place.
    double rate = 4e6;
    EXPECT_EQ(vqscopeM_horizontal_next_sample_rate(h, &rate, -1, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 2e6);
    EXPECT_EQ(vqscopesim_horizontal_state.points, 1000u);
    EXPECT_DOUBLE_EQ(vqscopesim_horizontal_state.interval, 2e-9);
}

TEST_F(SimHorizontal, RangeIncrementStepsTheRecordAlongTheSimulatorsLadder) {
    int h = open();
    uint32_t virtual_points = 0;
    int flags = -1;
    double rate = 0;
    // 1000 points over 2 us is 500e6; one step up doubles it to 1e9.
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 1, 1000, &virtual_points, &flags), 0);
    EXPECT_EQ(virtual_points, 1000u);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 1e9);
    // One step down halves it again.
    flags = -1;
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, -1, 1000, &virtual_points, &flags), 0);
    EXPECT_EQ(virtual_points, 1000u);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 500e6);
    // The direction reaches the simulator unchanged: 3 multiplies by four (2e9), not by two.
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 3, 1000, &virtual_points, &flags), 0);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 2e9);
    // More points requested: 2000 over the 2 us record want 1e9, stepped to 2e9; the new time
    // is the 1000 old points over 2e9 (0.5 us), which 2000 points fill at 4e9.
    vqscopeM_reset(h);
    virtual_points = 0;
    flags = -1;
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 1, 2000, &virtual_points, &flags), 0);
    EXPECT_EQ(virtual_points, 2000u);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 4e9);
    // Step 0 keeps the wanted rate: 2000 points over 0.5 us is 4e9; the time becomes the 2000
    // points over 4e9 again.
    EXPECT_EQ(vqscopeM_horizontal_range_increment(h, 0, 2000, &virtual_points, &flags), 0);
    EXPECT_EQ(virtual_points, 2000u);
    EXPECT_EQ(vqscopeM_horizontal_sample_rate_query(h, &rate), 0);
    EXPECT_DOUBLE_EQ(rate, 4e9);
}

TEST_F(SimHorizontal, SampleClockAndSegmentsKeepWhatTheyAreGiven) {
    int h = open("SIM VQ5821 PXI");
    int source = 0, mode = 0, view = 0, count = 0;
    uint32_t divider = 0;
    EXPECT_EQ(vqscopeM_clock_source(h, 1), 0);
    EXPECT_EQ(vqscopeM_clock_source_query(h, &source), 0);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(vqscopeM_clock_source(h, 7), 0);  // stored as given, not reduced to internal
    EXPECT_EQ(vqscopeM_clock_source_query(h, &source), 0);
    EXPECT_EQ(source, 7);
    EXPECT_EQ(vqscopeM_clock_divider(h, 4294967295u), 0);
    EXPECT_EQ(vqscopeM_clock_divider_query(h, &divider), 0);
    EXPECT_EQ(divider, 4294967295u);
    EXPECT_EQ(vqscopeM_segment_mode_query(h, &mode), 0);
    EXPECT_EQ(mode, 1);  // the reset's mode
    EXPECT_EQ(vqscopeM_segment_mode(h, 0), 0);
    EXPECT_EQ(vqscopeM_segment_mode_query(h, &mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(vqscopeM_segment_view(h, 3), 0);
    EXPECT_EQ(vqscopeM_segment_view_query(h, &view), 0);
    EXPECT_EQ(view, 3);
    EXPECT_EQ(vqscopeM_segment_count_query(h, &count), 0);
    EXPECT_EQ(count, 1);
}

TEST_F(SimHorizontal, ChannelStateOfEveryChannelIndex) {
    int h = open("SIM VQ5821 PXI");
    int state = -1;
    EXPECT_EQ(vqscopeM_channel_query(h, 0, &state), 0);
    EXPECT_EQ(state, 1);  // inputs come up enabled
    EXPECT_EQ(vqscopeM_channel_query(h, 3, &state), 0);
    EXPECT_EQ(state, 0);  // an input this model lacks is off
    for (int channel : {0, 5, 11}) {
        EXPECT_EQ(vqscopeM_channel_enable(h, channel, channel == 0 ? 0 : 1), 0);
        EXPECT_EQ(vqscopeM_channel_query(h, channel, &state), 0);
        EXPECT_EQ(state, channel == 0 ? 0 : 1) << channel;
    }
    // Called directly, the twin refuses an index without a record.
    state = -1;
    EXPECT_EQ(vqscopesim_channel_query(12, &state), 1);
    EXPECT_EQ(vqscopesim_channel_query(-1, &state), 1);
    EXPECT_EQ(state, -1);
}

// ---- per model ----------------------------------------------------------------------------

class SimHorizontalModels : public vqtest::SimModelTest {};
INSTANTIATE_TEST_SUITE_P(Models, SimHorizontalModels, ::testing::ValuesIn(vqtest::kSimModels),
                         vqtest::sim_model_name);

TEST_P(SimHorizontalModels, InputDelayIsKeptOnlyForInputsTheModelHas) {
    for (int channel : {0, 1, 2, 3, 4, 11}) {
        SCOPED_TRACE(channel);
        unsigned char before[sizeof vqscopesim_input_channel];
        std::memcpy(before, vqscopesim_input_channel, sizeof before);
        double delay = -1;
        const double wanted = (channel + 2) * 1e-9;
        if (has_input(channel)) {
            EXPECT_EQ(vqscopeM_input_delay(handle(), channel, wanted), 0);
            EXPECT_EQ(vqscopesim_input_channel[channel].delay, wanted);
            EXPECT_EQ(vqscopeM_input_delay_query(handle(), channel, &delay), 0);
            EXPECT_DOUBLE_EQ(delay, wanted);
        } else {
            EXPECT_EQ(vqscopeM_input_delay(handle(), channel, wanted), 1);
            EXPECT_EQ(vqscopeM_input_delay_query(handle(), channel, &delay), 1);
            EXPECT_EQ(delay, -1);
            EXPECT_EQ(std::memcmp(before, vqscopesim_input_channel, sizeof before), 0);
        }
    }
}

TEST_P(SimHorizontalModels, TheResetTurnsOnExactlyTheInputsTheModelHas) {
    for (int channel = 0; channel < VQSCOPESIM_CHANNELS; ++channel) {
        int state = -1;
        EXPECT_EQ(vqscopeM_channel_query(handle(), channel, &state), 0) << channel;
        EXPECT_EQ(state, has_input(channel) ? 1 : 0) << channel;
    }
}

// With only the first input of each pair on and a rate above any real-time one, no model
// of the simulator interleaves.
TEST_P(SimHorizontalModels, NoModelInterleaves) {
    for (int channel = 1; channel < inputs(); channel += 2) ASSERT_EQ(vqscopeM_channel_enable(handle(), channel, 0), 0);
    ASSERT_EQ(vqscopeM_horizontal(handle(), 4000, 1e-6, 0.0), 0);
    int state = -1;
    EXPECT_EQ(vqscopeM_interleaving(handle(), &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(vqscopeM_may_interleave(handle()), 0);
    EXPECT_EQ(vqscopeM_get_max_real_rate(handle()), 1e9);
}

}  // namespace
