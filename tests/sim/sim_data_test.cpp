// Simulator twins of acquisition control, transfer formats, the preamble and the reference
// channel settings, called directly.
#include <cmath>
#include <cstring>

#include "support/standin.hpp"

namespace {

using vqtest::SimTest;

TEST_F(SimTest, AcquisitionIsAlwaysFinishedUntriggeredAndNeverRunning) {
    open();
    EXPECT_EQ(vqscopesim_arm_state.armed, 0);
    // The code is stored as given, negative included, and arming starts nothing: the queries below
    // still report no acquisition running and no trigger event.
    EXPECT_EQ(vqscopesim_soft_arm(-3), 0);
    int armed = 0, running = -1, complete = -1, event = -1;
    double stamp = -1;
    EXPECT_EQ(vqscopesim_arm_state_query(&armed), 0);
    EXPECT_EQ(armed, -3);
    EXPECT_EQ(vqscopesim_initiate_query(&running), 0);
    EXPECT_EQ(vqscopesim_capture_complete_query(&complete), 0);
    EXPECT_EQ(vqscopesim_trigger_event_query(&event), 0);
    EXPECT_EQ(vqscopesim_trigger_timestamp(&stamp), 0);
    EXPECT_EQ(running, 0);
    // Capture counts as complete although none was started, so code that polls for completion ends
    // at its first query.
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(event, 0);
    EXPECT_EQ(stamp, 0.0);
}

TEST_F(SimTest, FormatTwinsStoreWhatTheyAreGiven) {
    open();
    // Neither value is checked or reduced. 65535 on the next line is the largest uint16_t, so it
    // also shows that the full width survives.
    EXPECT_EQ(vqscopesim_format_data(-4, 99), 0);
    EXPECT_EQ(vqscopesim_format_precision(65535, 2), 0);
    EXPECT_EQ(vqscopesim_interpolation(17), 0);
    int number_format = 0, bits = 0, mode = 0;
    uint16_t first = 0, second = 0;
    EXPECT_EQ(vqscopesim_format_data_query(&number_format, &bits), 0);
    EXPECT_EQ(vqscopesim_format_precision_query(&first, &second), 0);
    EXPECT_EQ(vqscopesim_interpolation_query(&mode), 0);
    EXPECT_EQ(number_format, -4);
    EXPECT_EQ(bits, 99);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(mode, 17);
}

TEST_F(SimTest, OpeningDoesNotResetTheTransferFormat) {
    // The format is written before open() because the test is about what opening leaves alone. It
    // follows that a format can outlast the test that set it, so tests that depend on one set it
    // themselves.
    vqscopesim_format_data(1, 64);
    open();
    EXPECT_EQ(vqscopesim_data_format.format, 1);
    EXPECT_EQ(vqscopesim_data_format.bits, 64);
}

// Holds the eight outputs of one preamble read. The initial values differ from what the tests
// expect of a successful read, so they also show whether a refused read wrote anything.
struct Preamble {
    int kind = -1;
    uint32_t points = 7;
    int attribute = -1;
    double x_increment = -1, x_origin = -1, y_increment = -1, y_origin = -1;

    // Returns the twin's status and leaves checking it to the caller; after a refusal the members
    // keep their initial values.
    int read(int channel) {
        return vqscopesim_read_waveform_preamble(channel, &kind, &points, &attribute,
                                                 &x_increment, &x_origin, &y_increment, &y_origin);
    }
};

TEST_F(SimTest, PreambleReportsTheChannelRecordWithTheIncrementOfTheCurrentFormat) {
    open();
    // A reference, so the assignments below change the simulator's own record for channel 3.
    auto &c = vqscopesim_channel_preamble[3];
    c.kind = 16;
    c.points = 4;
    c.attribute = 9;
    c.x_increment = 1e-6;
    c.x_origin = -3e-6;
    c.range = 2.56;
    c.offset = 0.5;

    struct Case {
        int number_format, bits;
        double y_increment;
    };
    // Unless the format is 1, the increment is the range divided by 2^bits: 2.56 / 256 is 0.01 for
    // 8 bits. For 32 bits the divisor is 4294967296, one more than a 32-bit unsigned integer can
    // hold. With 0 bits the divisor is 1, which leaves the range.
    const Case cases[] = {
        {0, 8, 0.01},              // INT 8
        {0, 16, 2.56 / 65536.0},   // INT 16
        {0, 32, 2.56 / 4294967296.0},
        {1, 32, 2.56},             // REAL: the range itself
        {1, 64, 2.56},
        {0, 0, 2.56},              // never set: the range
        {7, 8, 0.01},              // any format but 1 divides
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.number_format << "," << k.bits);
        vqscopesim_format_data(k.number_format, k.bits);
        // A fresh object for each case, so values read in the previous case cannot pass for this
        // one's.
        Preamble p;
        EXPECT_EQ(p.read(3), 0);
        EXPECT_EQ(p.kind, 16);
        EXPECT_EQ(p.points, 4u);
        EXPECT_EQ(p.attribute, 9);
        EXPECT_DOUBLE_EQ(p.x_increment, 1e-6);
        EXPECT_DOUBLE_EQ(p.x_origin, -3e-6);
        EXPECT_DOUBLE_EQ(p.y_increment, k.y_increment);
        EXPECT_DOUBLE_EQ(p.y_origin, 0.5);
    }
}

TEST_F(SimTest, PreambleAfterResetReportsTheDefaultsOfEveryChannel) {
    open();
    // Opening does not set the format, so it is chosen here. Format 1 reports the range undivided,
    // which makes the 10.0 below the reset range itself.
    vqscopesim_format_data(1, 32);
    for (int channel = 0; channel < VQSCOPESIM_CHANNELS; ++channel) {
        SCOPED_TRACE(channel);
        Preamble p;
        EXPECT_EQ(p.read(channel), 0);
        EXPECT_EQ(p.kind, 1);
        EXPECT_EQ(p.points, 1000u);
        EXPECT_EQ(p.attribute, 1);
        EXPECT_DOUBLE_EQ(p.x_increment, 2e-6);
        EXPECT_EQ(p.x_origin, 0.0);
        EXPECT_DOUBLE_EQ(p.y_increment, 10.0);
        EXPECT_EQ(p.y_origin, 0.0);
    }
}

TEST_F(SimTest, ReferenceTwinsKeepTheRecordOfAnyChannelIndex) {
    open();
    // The first channel, one from the middle and the last one with a record: the twins do not
    // limit themselves to one group of channels.
    for (int channel : {0, 5, 11}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(vqscopesim_reference_enable(channel, 3), 0);
        EXPECT_EQ(vqscopesim_reference_range(channel, 10.0), 0);
        // The position is turned into an offset with the range in force at that moment, so the
        // range has to be set before it.
        EXPECT_EQ(vqscopesim_reference_position(channel, 0.25), 0);
        EXPECT_DOUBLE_EQ(vqscopesim_channel_preamble[channel].offset, 2.5) << "(0.5 - 0.25) * 10";
        EXPECT_EQ(vqscopesim_reference_format(channel, 4), 0);

        int state = 0, format = 0;
        double range = 0, offset = 0, position = 0;
        EXPECT_EQ(vqscopesim_reference_query(channel, &state), 0);
        EXPECT_EQ(vqscopesim_reference_range_query(channel, &range), 0);
        EXPECT_EQ(vqscopesim_reference_position_query(channel, &position), 0);
        EXPECT_EQ(vqscopesim_reference_format_query(channel, &format), 0);
        EXPECT_EQ(state, 3);
        EXPECT_DOUBLE_EQ(range, 10.0);
        EXPECT_DOUBLE_EQ(position, 0.25);
        EXPECT_EQ(format, 4);

        // Changing the offset moves the position too, because the position query computes 0.5 -
        // offset / range from the record. The 0.25 set earlier is not kept anywhere.
        EXPECT_EQ(vqscopesim_reference_offset(channel, -1.0), 0);
        EXPECT_EQ(vqscopesim_reference_offset_query(channel, &offset), 0);
        EXPECT_DOUBLE_EQ(offset, -1.0);
        EXPECT_EQ(vqscopesim_reference_position_query(channel, &position), 0);
        EXPECT_DOUBLE_EQ(position, 0.6) << "-(-1) / 10 + 0.5";
    }
}

TEST_F(SimTest, TwinsRefuseAChannelWithoutARecordAndTouchNothing) {
    open();
    vqscopesim_channel_record before[VQSCOPESIM_CHANNELS];
    std::memcpy(before, vqscopesim_channel_preamble, sizeof before);
    // 12 is the first number past the table and -1 the last one before it. 1 << 30 is large enough
    // that a byte offset to such a record would not fit in 32 bits.
    for (int channel : {12, -1, 1 << 30}) {
        SCOPED_TRACE(channel);
        int i = -9;
        double d = -9;
        EXPECT_EQ(vqscopesim_reference_enable(channel, 1), 1);
        EXPECT_EQ(vqscopesim_reference_range(channel, 1.0), 1);
        EXPECT_EQ(vqscopesim_reference_offset(channel, 1.0), 1);
        EXPECT_EQ(vqscopesim_reference_position(channel, 1.0), 1);
        EXPECT_EQ(vqscopesim_reference_format(channel, 1), 1);
        EXPECT_EQ(vqscopesim_reference_query(channel, &i), 1);
        EXPECT_EQ(vqscopesim_reference_format_query(channel, &i), 1);
        EXPECT_EQ(vqscopesim_reference_range_query(channel, &d), 1);
        EXPECT_EQ(vqscopesim_reference_offset_query(channel, &d), 1);
        EXPECT_EQ(vqscopesim_reference_position_query(channel, &d), 1);
        EXPECT_EQ(i, -9);
        EXPECT_EQ(d, -9);

        // The preamble read follows the same rule as the reference twins: the channel is refused
        // before any output is written, not after some of them.
        Preamble p;
        EXPECT_EQ(p.read(channel), 1);
        EXPECT_EQ(p.kind, -1);
        EXPECT_EQ(p.points, 7u);
        EXPECT_EQ(p.y_increment, -1);
    }
    EXPECT_EQ(std::memcmp(before, vqscopesim_channel_preamble, sizeof before), 0);
}

}  // namespace
