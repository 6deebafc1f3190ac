// Test signals on the simulated inputs: the sampled shapes, the trigger phase, clipping and
// coupling, noise, when records are acquired, computed measurements, limit and mask tests, and
// that nothing changes for a program that sets no signal.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "support/standin.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr double kPi = std::numbers::pi;

// One record as a program sees it: the preamble fields plus the samples in volts. Times count from
// the trigger, so x0 is negative when the record starts before it. With x0 = -1e-6 and dt = 2e-9,
// sample 500 lies at time 0, and trigger_index() rounds -x0 / dt to that 500, so a tiny
// floating-point error in the division cannot drop it to 499.
struct Capture {
    int kind = 0;
    uint32_t points = 0;
    int attribute = 0;
    double dt = 0, x0 = 0, y_increment = 0, y_origin = 0;
    std::vector<double> volts;
    double time(std::size_t k) const { return x0 + static_cast<double>(k) * dt; }
    // Index of the trigger point (time 0).
    std::size_t trigger_index() const { return static_cast<std::size_t>(std::lround(-x0 / dt)); }
};

// Fixture for the tests on simulated instruments. open() sets the starting state, read() fetches
// what an input holds, capture() starts an acquisition first, and measure() asks for one result
// with its status word. These helpers return values, so they check with EXPECT_*: gtest's ASSERT_*
// macros return from the function without a value and compile in void functions alone. A failed
// call is therefore reported and the test runs on.
class SimSignal : public vqtest::SimTest {
protected:
    // Opening resets neither the slope, the levels of INP2-INP4 nor the measurement method:
    // each test starts from a rising trigger at 0 V on every input and ungated measurements.
    int open(const char *resource = "SIM VQ7312 VXI") {
        int h = SimTest::open(resource);
        EXPECT_EQ(vqscopeM_single_measure_method(h, VQSCOPE_MEASURE_METHOD_ALL), 0);
        EXPECT_EQ(vqscopeM_single_trigger_slope(h, VQSCOPE_TRIGGER_SLOPE_POSITIVE), 0);
        // The levels are written straight into the simulator's trigger state, one per input. A
        // test that leaves a level behind, such as 1.5 V on INP2, would otherwise shift the
        // trigger phase of a later test that expects the crossing at 0 V.
        for (int input = 0; input < 4; ++input) vqscopesim_trigger_state.input_level[input] = 0.0;
        return h;
    }
    // The preamble and volts of @p channel, as a program reads them.
    Capture read(int h, int channel) {
        // The preamble is read first because its point count sizes the buffer for the samples.
        // While the instrument runs continuously, this pair of calls has to count as a single read
        // of the input; otherwise the length and the data could come from different acquisitions.
        Capture c;
        EXPECT_EQ(vqscopeM_read_waveform_preamble(h, channel, &c.kind, &c.points, &c.attribute, &c.dt, &c.x0,
                                                  &c.y_increment, &c.y_origin),
                  0);
        // The filler value lies far outside the voltages the tests use, so a sample the driver
        // failed to write shows up in the comparisons instead of passing as a plausible 0 V.
        c.volts.assign(c.points, -12345.0);
        uint32_t points = 0;
        EXPECT_EQ(vqscopeM_read_waveform_sized(h, channel, c.volts.data(), nullptr, VQSCOPE_DATA_TYPE_REAL64,
                                               c.points, &points),
                  0);
        // The sized read reports how many points it delivered. A short read would leave filler at
        // the end of the vector, so the count has to match the preamble.
        EXPECT_EQ(points, c.points);
        return c;
    }
    // A new acquisition, then the read. The simulator's start twin takes it: the public
    // vqscopeM_initiate reaches the simulated instrument only through it.
    Capture capture(int h, int channel) {
        // Both calls are needed here: the public one is checked for its status, the twin makes the
        // simulator sample the signals. With noise on, the samples read back afterwards differ
        // from the previous record.
        EXPECT_EQ(vqscopeM_initiate(h), 0);
        EXPECT_EQ(vqscopesim_initiate(), 0);
        return read(h, channel);
    }
    double measure(int h, int code, int channel, uint16_t *word = nullptr) {
        // Both outputs start at values that differ from a good answer in these tests: the status
        // word is 0 for a result, so 0xffff shows that it was never written. The word is handed to
        // the caller only when a pointer is given, and a failed call prints the measurement code.
        double v = -1.0;
        uint16_t w = 0xffff;
        EXPECT_EQ(vqscopeM_measure_immediate_status(h, code, channel, &v, &w), 0) << code;
        if (word) *word = w;
        return v;
    }
};

// The unit shapes, written independently of the driver's: the triangle by its distance from
// the peak, the square through the sine it follows, the pulse by its duty.
double triangle(double x) {
    // q is the position in the cycle moved by a quarter, so that the peak falls at q = 0.5. At x =
    // 0, q = 0.25 and the result is 1 - 4 * 0.25 = 0, rising; at x = 0.25 it is 1; at x = 0.75, q
    // = 0 and it is -1. Using floor keeps q in [0, 1) for negative x too, which occurs before the
    // trigger.
    const double q = x + 0.25 - std::floor(x + 0.25);
    return 1.0 - 4.0 * std::fabs(q - 0.5);
}
// High for the first half of the cycle. Exactly on an edge the sine is 0 or a rounding error away
// from it, so the side chosen there means nothing, and comparisons have to stay clear of the
// edges.
double square(double x) { return std::sin(2.0 * kPi * x) > 0.0 ? 1.0 : -1.0; }
// High for the first tenth of the cycle, low for the rest. Subtracting floor maps negative x into
// the cycle as well: x = -0.95 gives 0.05, which is high.
double pulse(double x) { return x - std::floor(x) < 0.1 ? 1.0 : -1.0; }
// Distance (in cycles) of @p x from the nearest edge of a square (0, 0.5) or pulse (0, 0.1).
double from_edge(double x, double second_edge) {
    // Both p and 1 - p are needed because the edge at 0 is also the edge at 1. For p = 0.95 and a
    // second edge at 0.5 the distances are 0.95, 0.05 and 0.45, so the answer is 0.05.
    const double p = x - std::floor(x);
    return std::min({p, 1.0 - p, std::fabs(p - second_edge)});
}

// One signal to sample. The amplitude is peak to peak, so the signal runs from offset - amplitude
// / 2 to offset + amplitude / 2.
struct ShapeCase {
    const char *what;
    int shape;
    double amplitude, frequency, offset;
};

// In these rows the offset is smaller than half the amplitude, so the signals cross 0 V. That has
// to hold for a new row too: the trigger level in use is 0 V, and for a sine that never reaches it
// rising_phase_at() would take the arcsine of a value outside -1 to 1 and return NaN.
const ShapeCase kShapeCases[] = {
    {"sine", VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0},
    {"sine with offset", VQSCOPE_SIM_SIGNAL_SINE, 1.5, 3.3e6, 0.4},
    {"square", VQSCOPE_SIM_SIGNAL_SQUARE, 3.0, 2e6, -0.5},
    {"triangle", VQSCOPE_SIM_SIGNAL_TRIANGLE, 4.0, 1.7e6, 1.0},
    {"pulse", VQSCOPE_SIM_SIGNAL_PULSE, 2.5, 1.25e6, 0.25},
};

// Phase at the trigger point when INP1 triggers at level 0 on the rising slope (the reset's
// trigger), worked out from the shape: where the signal rises through 0 V.
double rising_phase_at(const ShapeCase &c, double level) {
    // Turns the level into the unit shape's scale, -1 to 1. For the sine with 1.5 V amplitude and
    // 0.4 V offset, level 0 gives -0.4 / 0.75 = -0.533.
    const double y = (level - c.offset) / (c.amplitude / 2.0);
    switch (c.shape) {
        case VQSCOPE_SIM_SIGNAL_SINE: return std::asin(y) / (2.0 * kPi);
        // The unit triangle climbs from -1 to 1 over half a cycle, a slope of 4 per cycle through
        // phase 0. For 4 V amplitude and 1 V offset, level 0 gives y = -0.5 and phase -0.125,
        // where the triangle is 2 * -0.5 + 1 = 0 V.
        case VQSCOPE_SIM_SIGNAL_TRIANGLE: return y / 4.0;
        default: return 0.0;  // the rising edge
    }
}

TEST_F(SimSignal, EachShapeIsSampledAtTheRecordsTimes) {
    // Opening again for each shape starts from the reset settings, so the same 1000 points, 2 ns
    // interval and 1 us trigger offset hold for every row.
    for (const ShapeCase &c : kShapeCases) {
        SCOPED_TRACE(c.what);
        int h = open();
        ASSERT_EQ(vqscopeM_sim_signal(h, 0, c.shape, c.amplitude, c.frequency, c.offset), 0);
        Capture r = capture(h, 0);
        ASSERT_EQ(r.points, 1000u);
        EXPECT_EQ(r.kind, 1);
        EXPECT_DOUBLE_EQ(r.dt, 2e-9);
        EXPECT_NEAR(r.x0, -1e-6, 1e-15);  // the reset's offset puts the trigger mid-record
        const double phase = rising_phase_at(c, 0.0);
        std::size_t compared = 0;
        for (std::size_t k = 0; k < r.points; ++k) {
            // Position in cycles: the time from the trigger times the frequency, plus the phase
            // the signal has at the trigger. A wrong sign or origin in either the record's times
            // or the trigger phase shifts the whole comparison.
            const double x = c.frequency * r.time(k) + phase;
            double w = 0.0;
            if (c.shape == VQSCOPE_SIM_SIGNAL_SINE) w = std::sin(2.0 * kPi * x);
            if (c.shape == VQSCOPE_SIM_SIGNAL_TRIANGLE) w = triangle(x);
            if (c.shape == VQSCOPE_SIM_SIGNAL_SQUARE || c.shape == VQSCOPE_SIM_SIGNAL_PULSE) {
                // Samples on an edge are left out, since rounding of x decides whether they come
                // out high or low, and the driver may round differently. The second edge is at
                // half a cycle for the square and a tenth for the pulse.
                if (from_edge(x, c.shape == VQSCOPE_SIM_SIGNAL_SQUARE ? 0.5 : 0.1) < 1e-9) continue;
                w = c.shape == VQSCOPE_SIM_SIGNAL_SQUARE ? square(x) : pulse(x);
            }
            ++compared;
            ASSERT_NEAR(r.volts[k], c.amplitude / 2.0 * w + c.offset, 1e-9) << "sample " << k;
        }
        // Guards against a loop that skips too much and so proves nothing. The 2 MHz square has 4
        // cycles in the 2 us record and an edge every 125 samples, so 8 samples are skipped and
        // 992 compared; the 1.25 MHz pulse skips 6.
        EXPECT_GT(compared, 990u);
    }
}

// A shape with the level and slope it should trigger on. The test gives it 2 V amplitude and no
// offset, so the level has to lie between -1 and 1 V for a crossing to exist.
struct TriggerCase {
    const char *what;
    int shape;
    double level;
    int slope;
};

TEST_F(SimSignal, TheTriggerPointCrossesTheLevelOnTheSlopeAsked) {
    const TriggerCase cases[] = {
        {"sine rising at 0", VQSCOPE_SIM_SIGNAL_SINE, 0.0, VQSCOPE_TRIGGER_SLOPE_POSITIVE},
        {"sine rising at 0.7", VQSCOPE_SIM_SIGNAL_SINE, 0.7, VQSCOPE_TRIGGER_SLOPE_POSITIVE},
        {"sine falling at -0.3", VQSCOPE_SIM_SIGNAL_SINE, -0.3, VQSCOPE_TRIGGER_SLOPE_NEGATIVE},
        {"triangle falling at 0.5", VQSCOPE_SIM_SIGNAL_TRIANGLE, 0.5, VQSCOPE_TRIGGER_SLOPE_NEGATIVE},
        {"triangle rising at -0.9", VQSCOPE_SIM_SIGNAL_TRIANGLE, -0.9, VQSCOPE_TRIGGER_SLOPE_POSITIVE},
        {"square rising", VQSCOPE_SIM_SIGNAL_SQUARE, 0.2, VQSCOPE_TRIGGER_SLOPE_POSITIVE},
        {"square falling", VQSCOPE_SIM_SIGNAL_SQUARE, 0.2, VQSCOPE_TRIGGER_SLOPE_NEGATIVE},
        {"pulse falling", VQSCOPE_SIM_SIGNAL_PULSE, -0.1, VQSCOPE_TRIGGER_SLOPE_NEGATIVE},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.what);
        int h = open();
        // The signal and trigger are on INP2, channel 1, rather than on the input used by default.
        // If the source setting were ignored and INP1, which carries no signal here, were looked
        // at, the phase would not follow the level.
        ASSERT_EQ(vqscopeM_sim_signal(h, 1, c.shape, 2.0, 1.3e6, 0.0), 0);
        ASSERT_EQ(vqscopeM_single_trigger_source(h, VQSCOPE_TRIGGER_SOURCE_INP2), 0);
        ASSERT_EQ(vqscopeM_single_trigger_level(h, VQSCOPE_TRIGGER_SOURCE_INP2, c.level), 0);
        ASSERT_EQ(vqscopeM_single_trigger_slope(h, c.slope), 0);
        // The offset sets how much of the record lies before the trigger. With 2 ns samples these
        // three put the trigger at index 500, 200 and 800, and the crossing has to move with it.
        // All three leave a neighbour on both sides for the checks at k - 1 and k + 1.
        for (double offset : {1e-6, 0.4e-6, 1.6e-6}) {
            ASSERT_EQ(vqscopeM_single_horizontal_offset_time(h, offset), 0);
            Capture r = capture(h, 1);
            const std::size_t k = r.trigger_index();
            ASSERT_NEAR(r.time(k), 0.0, 1e-15) << offset;
            ASSERT_EQ(k, static_cast<std::size_t>(std::lround(offset / r.dt)));
            const double before = r.volts[k - 1], at = r.volts[k], after = r.volts[k + 1];
            // The neighbours have to lie strictly on opposite sides of the level. The trigger
            // sample itself is compared loosely with the one before it, because a square or pulse
            // may be sampled on either side of its edge at time 0 and so may still equal the
            // earlier value.
            if (c.slope == VQSCOPE_TRIGGER_SLOPE_POSITIVE) {
                EXPECT_LT(before, c.level);
                EXPECT_GT(after, c.level);
                EXPECT_GE(at, before);
            } else {
                EXPECT_GT(before, c.level);
                EXPECT_LT(after, c.level);
                EXPECT_LE(at, before);
            }
            // Continuous shapes pass through the level itself, so the sample at time 0 has to
            // equal it. A square or pulse jumps from -1 to 1 V and never takes the value 0.2 or
            // -0.1.
            if (c.shape == VQSCOPE_SIM_SIGNAL_SINE || c.shape == VQSCOPE_SIM_SIGNAL_TRIANGLE) {
                EXPECT_NEAR(at, c.level, 1e-9);
            }
        }
    }
}

TEST_F(SimSignal, OneTriggerDelaysEveryInputAlikeAndRepeatedCapturesLineUp) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_single_trigger_source(h, VQSCOPE_TRIGGER_SOURCE_INP2), 0);
    // sin(2 pi * 0.125) = 0.7071, so this level on the rising slope makes the trigger point an
    // eighth of a cycle into the 1 V peak sine.
    ASSERT_EQ(vqscopeM_single_trigger_level(h, VQSCOPE_TRIGGER_SOURCE_INP2, 1.0 / std::sqrt(2.0)), 0);
    // INP2 is read without a new acquisition, so both records belong to the same trigger.
    Capture a = capture(h, 0), b = read(h, 1);
    // The same signal on both inputs: the trigger on INP2 moved INP1 by the same eighth cycle.
    for (std::size_t k = 0; k < a.points; ++k) {
        ASSERT_NEAR(a.volts[k], std::sin(2.0 * kPi * (1e6 * a.time(k) + 0.125)), 1e-9) << k;
        // An exact comparison is right here: the two inputs have the same settings and no noise,
        // so the same calculation has to give the same doubles.
        ASSERT_EQ(a.volts[k], b.volts[k]) << k;
    }
    // Without noise and with unchanged settings, a repeated acquisition has to start at the same
    // phase and give identical samples. Both the software trigger and the capture call are tried,
    // in turn, so neither may advance the phase.
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(vqscopeM_soft_trigger(h), 0);
        EXPECT_EQ(read(h, 0).volts, a.volts);
        ASSERT_EQ(vqscopeM_capture_waveform(h, 1), 0);
        EXPECT_EQ(read(h, 0).volts, a.volts);
    }
    int complete = 0;
    EXPECT_EQ(vqscopeM_capture_complete_query(h, &complete), 0);
    EXPECT_EQ(complete, 1);
    // A level the signal never reaches leaves it untriggered: phase 0 at the trigger point.
    ASSERT_EQ(vqscopeM_single_trigger_level(h, VQSCOPE_TRIGGER_SOURCE_INP2, 1.5), 0);
    // The sine peaks at 1 V, below the 1.5 V level. The expected sample of 0 V at time 0 sets this
    // apart from the earlier captures, which had 0.707 V there.
    Capture free_running = capture(h, 0);
    EXPECT_NEAR(free_running.volts[free_running.trigger_index()], 0.0, 1e-12);
}

TEST_F(SimSignal, TheInputsRangeClipsAndAcCouplingTakesTheMeanAway) {
    struct Case {
        const char *what;
        int shape, coupling;
        double amplitude, offset, range, input_offset;
        double top, bottom;  // the highest and lowest sample expected
    };
    // Under DC coupling the expected ends are those of the signal or of the input window, input
    // offset plus or minus half the range, whichever is nearer. A 2 V range around 0.5 V gives 1.5
    // and -0.5 V. The AC pulse runs from 0 to 2 V and is high a tenth of the time, so its mean is
    // 0.2 V and the ends become 1.8 and -0.2 V.
    const Case cases[] = {
        {"DC sine inside the range", VQSCOPE_SIM_SIGNAL_SINE, VQSCOPE_COUPLING_DC, 2.0, 0.5, 10.0, 0.0, 1.5, -0.5},
        {"DC sine clipped", VQSCOPE_SIM_SIGNAL_SINE, VQSCOPE_COUPLING_DC, 4.0, 0.0, 1.0, 0.0, 0.5, -0.5},
        {"clipped around the input offset", VQSCOPE_SIM_SIGNAL_SQUARE, VQSCOPE_COUPLING_DC, 4.0, 0.0, 2.0, 0.5,
         1.5, -0.5},
        {"AC sine loses its offset", VQSCOPE_SIM_SIGNAL_SINE, VQSCOPE_COUPLING_AC, 2.0, 3.0, 10.0, 0.0, 1.0, -1.0},
        {"AC pulse is centred on its mean", VQSCOPE_SIM_SIGNAL_PULSE, VQSCOPE_COUPLING_AC, 2.0, 1.0, 10.0, 0.0,
         1.8, -0.2},
        {"any coupling but DC is AC", VQSCOPE_SIM_SIGNAL_PULSE, 7, 2.0, 1.0, 10.0, 0.0, 1.8, -0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int h = open();
        ASSERT_EQ(vqscopeM_sim_signal(h, 0, c.shape, c.amplitude, 2e6, c.offset), 0);
        // The coupling is set in the simulator's own state instead of through a public call, so
        // the row with value 7 takes the same path as the named couplings.
        vqscopesim_input_channel[0].coupling = c.coupling;
        ASSERT_EQ(vqscopeM_single_input_range(h, 0, c.range), 0);
        ASSERT_EQ(vqscopeM_single_input_offset(h, 0, c.input_offset), 0);
        Capture r = capture(h, 0);
        double hi = r.volts[0], lo = r.volts[0];
        std::size_t at_top = 0;
        for (double v : r.volts) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
            // Adds 1 for a sample exactly equal to the expected top. Exact equality works for
            // clipped samples, which sit on the window's edge, while the crest of an unclipped
            // sine may never hit its peak exactly.
            at_top += v == c.top;
        }
        // A sine's samples come within 1e-4 V of its peaks here (250 samples a cycle).
        EXPECT_NEAR(hi, c.top, 1e-4);
        EXPECT_NEAR(lo, c.bottom, 1e-4);
        EXPECT_EQ(r.y_origin, c.input_offset);
        // The rows with a range below 4 V are the two that clip. The 4 V sine limited at 0.5 V is
        // above a quarter of its peak for about 42 percent of the cycle, so far more than 20
        // samples have to lie at the edge.
        if (c.range < 4.0) {
            EXPECT_GT(at_top, 20u) << "clipped samples sit at the range's edge";
        }
    }
}

TEST_F(SimSignal, NoiseFollowsItsSeedAndEveryAcquisitionDrawsAnew) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    // The noise-free record comes first and serves as the reference: subtracting it sample by
    // sample from a later one leaves the noise alone, because the trigger phase is the same in
    // both.
    const std::vector<double> clean = capture(h, 0).volts;
    ASSERT_EQ(vqscopeM_sim_noise(h, 0.05, 7), 0);
    // The order matters: first and second are the first two acquisitions after seeding, and the
    // same two are expected in the same order once the seed is set again. An extra acquisition in
    // between would move the sequence on.
    const std::vector<double> first = capture(h, 0).volts, second = capture(h, 0).volts;
    EXPECT_NE(first, second);
    double squares = 0.0;
    for (std::size_t k = 0; k < clean.size(); ++k) squares += (first[k] - clean[k]) * (first[k] - clean[k]);
    // The noise argument is an RMS value in volts: the root of the mean squared difference has to
    // be 0.05. The 10 percent tolerance leaves room for the chance spread of 1000 samples.
    EXPECT_NEAR(std::sqrt(squares / static_cast<double>(clean.size())), 0.05, 0.005);
    // Seeded again, the same acquisitions come again.
    ASSERT_EQ(vqscopeM_sim_noise(h, 0.05, 7), 0);
    EXPECT_EQ(capture(h, 0).volts, first);
    EXPECT_EQ(capture(h, 0).volts, second);
    ASSERT_EQ(vqscopeM_sim_noise(h, 0.05, 8), 0);
    EXPECT_NE(capture(h, 0).volts, first);
    // Noise alone spans its amplitude around its offset.
    ASSERT_EQ(vqscopeM_sim_noise(h, 0.0, 0), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_NOISE, 1.0, 1.0, 2.0), 0);
    const Capture noise = capture(h, 0);
    // The starting extremes lie outside the signal's span, so the first sample replaces both. With
    // amplitude 1 and offset 2 the samples have to stay within 1.5 to 2.5 V, come close to both
    // ends and average 2 V; added noise was switched off first so that it cannot widen the span.
    double hi = -1e9, lo = 1e9, sum = 0.0;
    for (double v : noise.volts) hi = std::max(hi, v), lo = std::min(lo, v), sum += v;
    EXPECT_LE(hi, 2.5);
    EXPECT_GE(lo, 1.5);
    EXPECT_GT(hi - lo, 0.95);
    EXPECT_NEAR(sum / static_cast<double>(noise.points), 2.0, 0.05);
}

TEST_F(SimSignal, ARecordIsAcquiredWhenItsSettingsChangeAndEveryReadWhileRunning) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    // The noise serves as the detector for the rest of this test. A new acquisition draws new
    // noise, so equal samples prove that nothing was acquired and different ones prove that
    // something was. A clean sine would look the same either way.
    ASSERT_EQ(vqscopeM_sim_noise(h, 0.01, 1), 0);
    // Read without starting an acquisition: the record reflects the signal already.
    const Capture first = read(h, 0);
    ASSERT_EQ(first.points, 1000u);
    EXPECT_EQ(read(h, 0).volts, first.volts) << "nothing changed, so nothing was acquired";
    // A changed setting makes the held record out of date. The next read has to acquire one of the
    // new length, and the read after that has to find it current again.
    ASSERT_EQ(vqscopeM_single_horizontal_points(h, 2000), 0);
    const Capture longer = read(h, 0);
    EXPECT_EQ(longer.points, 2000u);
    EXPECT_EQ(read(h, 0).volts, longer.volts);
    // Running continuously, reading an input again is a new acquisition; reading each input
    // once sees one acquisition of them all.
    ASSERT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_single_acquisition_continuous(h, 1), 0);
    // The order of the four reads is the point. The first two see one acquisition. INP1 is then
    // read a second time, which starts another, and INP2 read after it belongs to that second one.
    // So a differs from b and a1 from b1, while b and b1 share an acquisition.
    const std::vector<double> a = read(h, 0).volts, a1 = read(h, 1).volts;
    const std::vector<double> b = read(h, 0).volts, b1 = read(h, 1).volts;
    EXPECT_NE(a, b);
    EXPECT_NE(a1, b1);
    // Reading INP2 (its length, then its data) took no acquisition: INP1 still holds what was read.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), vqscopesim_waveforms[0]));
    // INP1 and INP2 carry the same sine: within one acquisition they differ by the noise only.
    double largest = 0.0;
    for (std::size_t k = 0; k < b.size(); ++k) largest = std::max(largest, std::fabs(b[k] - b1[k]));
    EXPECT_LT(largest, 0.1);
    // A difference of zero would mean that both inputs got the same noise; each has to draw its
    // own.
    EXPECT_GT(largest, 0.0);
    // INP2 was already read in this acquisition, so this read takes a further one. Its samples may
    // differ, but its length may not.
    EXPECT_EQ(read(h, 1).volts.size(), b1.size());
    ASSERT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_NONE, 2.0, 1e6, 0.0), 0);
    // The simulator's own twins acquire as well.
    ASSERT_EQ(vqscopeM_single_acquisition_continuous(h, 0), 0);
    // Continuous running is off again, so from here on a new record needs an explicit start. The
    // two twins are called one after the other, and each is checked against the record just before
    // it.
    const std::vector<double> c = read(h, 0).volts;
    ASSERT_EQ(vqscopesim_initiate(), 0);
    const std::vector<double> d = read(h, 0).volts;
    EXPECT_NE(c, d);
    ASSERT_EQ(vqscopesim_soft_trigger(), 0);
    EXPECT_NE(read(h, 0).volts, d);
    // A disabled input and an input without a signal keep what they hold.
    ASSERT_EQ(vqscopeM_channel_enable(h, 0, 0), 0);
    // The 2000 points set earlier are still held. Asking for 500 and starting again would shorten
    // the record if the disabled input were sampled. INP3 never had a signal, so it still has no
    // record at all.
    const uint32_t held = vqscopesim_channel_preamble[0].points;
    ASSERT_EQ(vqscopeM_single_horizontal_points(h, 500), 0);
    ASSERT_EQ(vqscopeM_initiate(h), 0);
    EXPECT_EQ(vqscopesim_channel_preamble[0].points, held);
    EXPECT_EQ(vqscopesim_waveforms[2], nullptr);
    // Opening again forgets the signals, the noise and the measurement mode.
    ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
    // The acquisition after this opening would sample the sine if its setting had survived, so a
    // null record proves that it is gone.
    h = open();
    ASSERT_EQ(vqscopeM_initiate(h), 0);
    ASSERT_EQ(vqscopesim_initiate(), 0);
    EXPECT_EQ(vqscopesim_waveforms[0], nullptr);
    int mode = -1;
    ASSERT_EQ(vqscopeM_sim_measurements_query(h, &mode), 0);
    EXPECT_EQ(mode, VQSCOPE_SIM_MEASUREMENTS_TABLE);
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    const Capture after = capture(h, 0);
    // A 1 MHz sine of 1 V peak moves at most 2 pi * 1e6 * 2e-9 = 0.0126 V between samples.
    // Leftover noise of 0.01 V RMS would push some of the 999 differences past 0.02 V, so this
    // shows that the noise was cleared too.
    for (std::size_t k = 1; k < after.points; ++k) ASSERT_NEAR(after.volts[k] - after.volts[k - 1], 0.0, 0.02) << k;
}

// Everything a program can see of the simulated instrument, as bytes.
std::vector<unsigned char> snapshot() {
    std::vector<unsigned char> bytes;
    auto add = [&](const void *p, std::size_t n) {
        const auto *b = static_cast<const unsigned char *>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    add(vqscopesim_channel_preamble, sizeof vqscopesim_channel_preamble);
    // The buffer addresses are included as well as their contents, so replacing a record by an
    // equal one in another buffer counts as a change. For the same reason two snapshots can be
    // compared only within one opening.
    add(vqscopesim_waveforms, sizeof vqscopesim_waveforms);
    // Channels without a record have a null pointer and add no samples. The preamble's point count
    // gives the length of the others, so the two have to agree or this would read past the buffer.
    for (int c = 0; c < VQSCOPESIM_CHANNELS; ++c)
        if (vqscopesim_waveforms[c])
            add(vqscopesim_waveforms[c], vqscopesim_channel_preamble[c].points * sizeof(double));
    add(vqscopesim_channel_measurements, sizeof vqscopesim_channel_measurements);
    add(&vqscopesim_horizontal_state, sizeof vqscopesim_horizontal_state);
    add(&vqscopesim_acquisition_state, sizeof vqscopesim_acquisition_state);
    add(vqscopesim_calc_channel, sizeof vqscopesim_calc_channel);
    return bytes;
}

TEST_F(SimSignal, WithoutASignalAcquisitionsAndMeasurementsChangeNothing) {
    // Runs with the result table and with computed measurements, because choosing computed results
    // must not make acquisitions touch a record that was loaded by the program.
    for (bool computed : {false, true}) {
        SCOPED_TRACE(computed ? "computed measurements on" : "result table");
        int h = open();
        // Values with a known spread: 0.4 - (-0.3) = 0.7 V, the peak-to-peak result expected below
        // in computed mode. The table still holds 0 for it.
        const double volts[4] = {0.1, 0.2, -0.3, 0.4};
        ASSERT_EQ(vqscopeM_load_waveform(h, 0, volts, 1, 4, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 0.01, 0.0), 0);
        if (computed) {
            ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
        }
        // An input whose signal was set and taken away again counts as none.
        ASSERT_EQ(vqscopeM_sim_signal(h, 2, VQSCOPE_SIM_SIGNAL_SINE, 1.0, 1e6, 0.0), 0);
        ASSERT_EQ(vqscopeM_sim_signal(h, 2, VQSCOPE_SIM_SIGNAL_NONE, 1.0, 1e6, 0.0), 0);
        // Taken after the setup, so the later comparison covers just the acquisition calls and the
        // reads. These run through the public entry points and the twin alike.
        const std::vector<unsigned char> before = snapshot();
        ASSERT_EQ(vqscopeM_initiate(h), 0);
        ASSERT_EQ(vqscopeM_soft_trigger(h), 0);
        ASSERT_EQ(vqscopeM_capture_waveform(h, 1), 0);
        ASSERT_EQ(vqscopesim_initiate(), 0);
        double out[4] = {};
        ASSERT_EQ(vqscopeM_read_waveform(h, 0, out, nullptr, VQSCOPE_DATA_TYPE_REAL64), 0);
        EXPECT_EQ(std::memcmp(out, volts, sizeof volts), 0);
        // Channel 1 has neither a signal nor a loaded record, so the read is refused, and the
        // acquisitions before it must not have created one.
        EXPECT_EQ(vqscopeM_read_waveform(h, 1, out, nullptr, VQSCOPE_DATA_TYPE_REAL64), -1);
        EXPECT_EQ(snapshot(), before);
        // Measurements of channels without a record read the table; with the table mode the
        // loaded record is not measured either.
        uint16_t word = 9;
        EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_PTP, 1, &word), 0.0);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_PTP, 0), computed ? 0.7 : 0.0);
    }
}

// Everything the twins that look at the signals answer, over every index they take (and one
// past each end), as bytes: statuses and outputs.
std::vector<unsigned char> transcript() {
    std::vector<unsigned char> bytes;
    auto add = [&](const void *p, std::size_t n) {
        const auto *b = static_cast<const unsigned char *>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    auto status = [&](int st) { add(&st, sizeof st); };
    // The acquisition twins come first, so a record they wrongly sampled or changed would show in
    // the answers collected after them.
    status(vqscopesim_initiate());
    status(vqscopesim_soft_trigger());
    status(vqscopesim_capture_waveform(1));
    for (int c = -1; c <= VQSCOPESIM_CHANNELS; ++c) {
        // Outputs start at 7 before each channel's calls, so the transcript also records whether a
        // refused call left its outputs alone. A call that began to write zeros on failure would
        // change the bytes.
        int kind = 7, attribute = 7;
        uint32_t points = 7;
        double dt = 7, x0 = 7, yi = 7, yo = 7;
        status(vqscopesim_read_waveform_preamble(c, &kind, &points, &attribute, &dt, &x0, &yi, &yo));
        add(&kind, sizeof kind), add(&points, sizeof points), add(&attribute, sizeof attribute);
        add(&dt, sizeof dt), add(&x0, sizeof x0), add(&yi, sizeof yi), add(&yo, sizeof yo);
        // The vectors are larger than the loaded records of 6 and 3 points, and they are added
        // whole. The untouched 7s after the record are part of the transcript, so a write beyond
        // the record's end would show up.
        std::vector<double> volts(4096, 7.0), times(4096, 7.0);
        status(vqscopesim_read_waveform(c, volts.data(), times.data(), VQSCOPE_DATA_TYPE_REAL64));
        add(volts.data(), volts.size() * sizeof(double));
        add(times.data(), times.size() * sizeof(double));
        // The raw buffer holds 16 samples of 8 bytes, enough for the widest 8-byte type. The data
        // types run past the known ones so that refusals are recorded too.
        for (uint32_t type = 0; type <= 5; ++type) {
            unsigned char raw[16 * 8];
            std::memset(raw, 7, sizeof raw);
            status(vqscopesim_download_record(c, 16, 0.0, 1e-6, raw, type));
            add(raw, sizeof raw);
        }
        for (int code = -1; code <= 41; ++code) {
            double v = 7.0;
            uint16_t word = 7;
            status(vqscopesim_measure_immediate(code, c, &v));
            add(&v, sizeof v);
            // v keeps the value from the call before. If this variant refuses and writes nothing,
            // the earlier result is recorded again, which is the same in every run.
            status(vqscopesim_measure_immediate_status(code, c, &v, &word));
            add(&v, sizeof v), add(&word, sizeof word);
        }
    }
    for (int list = -1; list <= 4; ++list) {
        double report[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        uint16_t words[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        status(vqscopesim_measure_list_report(list, report));
        add(report, sizeof report);
        status(vqscopesim_measure_list_report_status(list, report, words));
        add(report, sizeof report), add(words, sizeof words);
    }
    for (int calc = 3; calc <= 8; ++calc) {
        int failed = 7;
        unsigned tested = 7, failures = 7;
        double st[5] = {7, 7, 7, 7, 7};
        status(vqscopesim_calculate_limit_test_fail(calc, &failed));
        add(&failed, sizeof failed);
        status(vqscopesim_calculate_limit_test_report(calc, &tested, &failures, &st[0], &st[1], &st[2], &st[3],
                                                      &st[4]));
        add(&tested, sizeof tested), add(&failures, sizeof failures), add(st, sizeof st);
    }
    return bytes;
}

// Loaded records on an input, a calc and two reference channels, result-table cells, a list, a
// limit test and a mask test: something for every twin above to answer from.
int open_with_records(SimSignal &, int h) {
    // The record on channel 0 spans 0.9 - (-0.5) = 1.4 V, while its peak-to-peak cell in the table
    // is set to 1.6. The two differ, so the transcript shows which of them an answer came from.
    const double a[6] = {0.1, -0.2, 0.3, 0.9, -0.5, 0.25}, b[3] = {1.0, 2.0, 3.0};
    EXPECT_EQ(vqscopeM_load_waveform(h, 0, a, 1, 6, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 0.01, 0.0), 0);
    EXPECT_EQ(vqscopeM_load_waveform(h, 5, b, 1, 3, 1, VQSCOPE_DATA_TYPE_INT16, 2e-9, -1e-9, 0.001, 0.1), 0);
    EXPECT_EQ(vqscopeM_load_waveform(h, 8, a, 1, 6, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 0.01, 0.0), 0);
    EXPECT_EQ(vqscopeM_load_waveform(h, 9, a, 1, 6, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 0.01, 0.0), 0);
    EXPECT_EQ(vqscopeM_channel_enable(h, 5, 1), 0);
    vqscopesim_channel_measurements[0][VQSCOPE_MEASUREMENT_PTP] = 1.6;
    vqscopesim_channel_measurements[5][VQSCOPE_MEASUREMENT_FREQ] = 2e6;
    // Minus zero equals zero in a comparison but differs in its sign bit, so a twin that
    // normalised the cell would change the transcript's bytes.
    vqscopesim_channel_measurements[1][VQSCOPE_MEASUREMENT_MAX] = -0.0;
    EXPECT_EQ(vqscopeM_measure_list_enable(h, 1, 1), 0);
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 1, 0, 0, VQSCOPE_MEASUREMENT_PTP), 0);
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 1, 3, 5, VQSCOPE_MEASUREMENT_FREQ), 0);
    EXPECT_EQ(vqscopeM_calculate_limit_test(h, 4, 0, VQSCOPE_MEASUREMENT_PTP, 1.0, 1.5, 1), 0);
    // Calc 5 gets a mask test whose lower and upper references, channels 8 and 9, are loaded with
    // the same samples as channel 0. Calc 4 tests a scalar result, so the report calls meet both
    // kinds of limit test.
    EXPECT_EQ(vqscopeM_single_calculate_limit_test(h, 5, 0), 0);
    EXPECT_EQ(vqscopeM_single_calculate_limit_test_measurement(h, 5, VQSCOPE_MEASUREMENT_MASK), 0);
    EXPECT_EQ(vqscopeM_single_calculate_mask_test_lower_reference(h, 5, 8), 0);
    EXPECT_EQ(vqscopeM_single_calculate_mask_test_upper_reference(h, 5, 9), 0);
    return h;
}

TEST_F(SimSignal, WithoutASignalEveryTwinThatLooksAtSignalsAnswersByteForByteAsBefore) {
    // Never a signal: the behaviour the simulator always had.
    int h = open_with_records(*this, open());
    // The snapshot is taken before the transcript and compared after it. Were one of the calls to
    // alter a record, the transcript would depend on its own order of calls and could not serve as
    // a reference.
    const std::vector<unsigned char> before_records = snapshot();
    const std::vector<unsigned char> plain = transcript();
    EXPECT_EQ(snapshot(), before_records) << "the calls themselves changed a record";
    // A channel adds 2 * 4096 * 8 = 65,536 bytes of volts and times, so passing this mark needs
    // more than one pass of the channel loop. It keeps two nearly empty transcripts from comparing
    // equal.
    ASSERT_GT(plain.size(), 100000u);
    // A history that should leave no trace. The lambdas capture nothing, so they convert to the
    // plain function pointer, and they return void, as ASSERT_EQ needs. A failed assertion leaves
    // the lambda only, not the test.
    struct Past {
        const char *what;
        void (*leave)(int h);
    };
    const Past pasts[] = {
        {"a signal set and taken away again",
         [](int hh) {
             ASSERT_EQ(vqscopeM_sim_signal(hh, 0, VQSCOPE_SIM_SIGNAL_SINE, 1.0, 1e6, 0.0), 0);
             ASSERT_EQ(vqscopeM_sim_signal(hh, 0, VQSCOPE_SIM_SIGNAL_NONE, 1.0, 1e6, 0.0), 0);
         }},
        {"noise without a signal", [](int hh) { ASSERT_EQ(vqscopeM_sim_noise(hh, 0.2, 9), 0); }},
        {"computed measurements on and off again",
         [](int hh) {
             ASSERT_EQ(vqscopeM_sim_measurements(hh, 1), 0);
             ASSERT_EQ(vqscopeM_sim_measurements(hh, 0), 0);
         }},
        {"running continuously", [](int hh) { ASSERT_EQ(vqscopeM_single_acquisition_continuous(hh, 1), 0); }},
    };
    for (const Past &p : pasts) {
        SCOPED_TRACE(p.what);
        // Each history starts from a new opening with the same records, so one does not build on
        // another. The transcript holds statuses and values but no buffer addresses, so it can be
        // compared across openings, unlike a snapshot.
        h = open_with_records(*this, open());
        p.leave(h);
        EXPECT_TRUE(transcript() == plain);
    }
}

TEST_F(SimSignal, TheExtensionsRefuseBadValuesAndChangeNothing) {
    struct Case {
        const char *what;
        int (*call)(int handle);
    };
    int h = open("SIM VQ7311 LAN");  // two inputs
    // Each row has one bad argument, so a refusal can be put down to it. NaN needs its own rows:
    // it compares false with both ends of a range, so a check that only rejects values below or
    // above the ends would let it through.
    const Case cases[] = {
        {"channel -1", [](int hh) { return vqscopeM_sim_signal(hh, -1, 1, 1.0, 1e6, 0.0); }},
        {"channel 2 of a two-input model", [](int hh) { return vqscopeM_sim_signal(hh, 2, 1, 1.0, 1e6, 0.0); }},
        {"channel 4", [](int hh) { return vqscopeM_sim_signal(hh, 4, 1, 1.0, 1e6, 0.0); }},
        {"shape 6", [](int hh) { return vqscopeM_sim_signal(hh, 0, 6, 1.0, 1e6, 0.0); }},
        {"shape -1", [](int hh) { return vqscopeM_sim_signal(hh, 0, -1, 1.0, 1e6, 0.0); }},
        {"negative amplitude", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, -0.1, 1e6, 0.0); }},
        {"amplitude above 1000", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, 1000.5, 1e6, 0.0); }},
        {"amplitude NaN", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, std::nan(""), 1e6, 0.0); }},
        {"frequency 0", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, 1.0, 0.0, 0.0); }},
        {"frequency infinite", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, 1.0, INFINITY, 0.0); }},
        {"offset below -1000", [](int hh) { return vqscopeM_sim_signal(hh, 0, 1, 1.0, 1e6, -1001.0); }},
        {"negative noise", [](int hh) { return vqscopeM_sim_noise(hh, -0.01, 1); }},
        {"noise NaN", [](int hh) { return vqscopeM_sim_noise(hh, std::nan(""), 1); }},
        {"measurement mode 2", [](int hh) { return vqscopeM_sim_measurements(hh, 2); }},
        {"measurement mode -1", [](int hh) { return vqscopeM_sim_measurements(hh, -1); }},
    };
    for (const Case &c : cases) {
        // The status alone would not show whether a refused call had stored part of its settings.
        // The start that follows samples whatever is set, so null records on both inputs confirm
        // that nothing was.
        EXPECT_EQ(c.call(h), VQSCOPE_ERROR_OUT_OF_RANGE) << c.what;
        ASSERT_EQ(vqscopesim_initiate(), 0);  // would sample a signal the call had set
        EXPECT_EQ(vqscopesim_waveforms[0], nullptr) << c.what << ": a signal was set";
        EXPECT_EQ(vqscopesim_waveforms[1], nullptr) << c.what << ": a signal was set";
    }
    // The range's ends are inside it.
    EXPECT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SINE, 1000.0, 1e11, -1000.0), 0);
    // Zero amplitude is allowed and gives a flat line, which other tests rely on. Only the
    // acceptance is checked here; no record is taken from these settings.
    EXPECT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SINE, 0.0, 1e-3, 1000.0), 0);
    EXPECT_EQ(vqscopeM_sim_noise(h, 100.0, 0xffffffffu), 0);
}

class SimSignalHardware : public vqtest::HardwareTest {};

TEST_F(SimSignalHardware, AHardwareHandleIsRefusedWithoutIo) {
    int h = open(0x12000101);
    EXPECT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 1.0, 1e6, 0.0), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_sim_noise(h, 0.1, 1), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_sim_measurements(h, 1), VQSCOPE_ERROR_OUT_OF_RANGE);
    // The starting value 7 is neither of the modes, so finding it unchanged shows that the refused
    // query left the output alone. The empty operation list then shows that none of the four calls
    // reached the instrument.
    int mode = 7;
    EXPECT_EQ(vqscopeM_sim_measurements_query(h, &mode), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(mode, 7);
    EXPECT_TRUE(ops(h).empty());
}

// ---- computed measurements against the shapes' known values --------------------------------

struct Expected {
    int code;
    double value;
    double tolerance;  // absolute
};

// A signal with the results its shape gives by calculation. An Expected with tolerance 0 has to
// match exactly, as for the edge counts. For the distortion code the value is an upper bound and
// its tolerance is not used.
struct MeasureCase {
    const char *what;
    int shape;
    double amplitude, frequency, offset;
    std::vector<Expected> expected;
};

TEST_F(SimSignal, ComputedMeasurementsGiveEachShapesKnownValues) {
    // 20 us at 500 MS/s: 10,000 points. Time tolerances are one sample interval.
    constexpr double dt = 2e-9;
    // The trigger sits mid-record, 10 us in. At 1 MHz that is 10 whole cycles, so the record opens
    // on a crossing that does not count: 20 cycles give 19 rising edges. At 1.25 MHz it is 12.5
    // cycles, so the first whole rise is at -12 cycles, -9.6 us. The sine's DC figure is sqrt(0.5
    // + 0.25 * 0.25) = 0.75 V.
    const MeasureCase cases[] = {
        {"sine 2 Vpp 1 MHz",
         VQSCOPE_SIM_SIGNAL_SINE,
         2.0,
         1e6,
         0.25,
         {{VQSCOPE_MEASUREMENT_PTP, 2.0, 2e-3},
          {VQSCOPE_MEASUREMENT_MAX, 1.25, 1e-3},
          {VQSCOPE_MEASUREMENT_MIN, -0.75, 1e-3},
          {VQSCOPE_MEASUREMENT_AVER, 0.25, 2e-3},
          {VQSCOPE_MEASUREMENT_AC, 1.0 / std::sqrt(2.0), 1e-3},
          {VQSCOPE_MEASUREMENT_DC, std::sqrt(0.5 + 0.0625), 1e-3},
          {VQSCOPE_MEASUREMENT_FREQ, 1e6, 1e3},
          {VQSCOPE_MEASUREMENT_PER, 1e-6, dt},
          {VQSCOPE_MEASUREMENT_CPER, 1e-6, dt / 10},
          {VQSCOPE_MEASUREMENT_CAV, 0.25, 2e-3},
          {VQSCOPE_MEASUREMENT_CRMS, std::sqrt(0.5 + 0.0625), 2e-3},
          {VQSCOPE_MEASUREMENT_PDUT, 50.0, 0.5},
          {VQSCOPE_MEASUREMENT_REDG, 19.0, 0.0},  // the record opens on a rising crossing
          {VQSCOPE_MEASUREMENT_HIGH, 1.25, 2.0 / 256},  // the top bin's mean, within a bin of the peak
          {VQSCOPE_MEASUREMENT_THD, -100.0, 1e9},  // only its presence: below -100 dB
          {VQSCOPE_MEASUREMENT_PHAS, 0.0, 0.5}}},
        {"square 3 Vpp 2 MHz",
         VQSCOPE_SIM_SIGNAL_SQUARE,
         3.0,
         2e6,
         -0.5,
         {{VQSCOPE_MEASUREMENT_HIGH, 1.0, 1e-12},
          {VQSCOPE_MEASUREMENT_LOW, -2.0, 1e-12},
          {VQSCOPE_MEASUREMENT_AMPL, 3.0, 1e-12},
          {VQSCOPE_MEASUREMENT_MID, -0.5, 1e-12},
          {VQSCOPE_MEASUREMENT_ROV, 0.0, 1e-9},
          {VQSCOPE_MEASUREMENT_FPR, 0.0, 1e-9},
          {VQSCOPE_MEASUREMENT_PWID, 250e-9, dt},
          {VQSCOPE_MEASUREMENT_NWID, 250e-9, dt},
          {VQSCOPE_MEASUREMENT_PDUT, 50.0, 100.0 * dt / 500e-9},
          {VQSCOPE_MEASUREMENT_NDUT, 50.0, 100.0 * dt / 500e-9},
          {VQSCOPE_MEASUREMENT_RTIM, 0.8 * dt, 1e-15},  // one step: 10-90 % within one interval
          {VQSCOPE_MEASUREMENT_FTIM, 0.8 * dt, 1e-15},
          {VQSCOPE_MEASUREMENT_REDG, 39.0, 0.0},  // the record opens on a rising edge
          {VQSCOPE_MEASUREMENT_FEDG, 40.0, 0.0}}},
        {"triangle 4 Vpp 1.25 MHz",
         VQSCOPE_SIM_SIGNAL_TRIANGLE,
         4.0,
         1.25e6,
         0.0,
         {{VQSCOPE_MEASUREMENT_RTIM, 0.8 * 400e-9, dt},
          {VQSCOPE_MEASUREMENT_FTIM, 0.8 * 400e-9, dt},
          {VQSCOPE_MEASUREMENT_AC, 4.0 / 2.0 / std::sqrt(3.0), 2e-3},
          {VQSCOPE_MEASUREMENT_RTCR, -9.6e-6, dt},  // the first whole rising edge
          {VQSCOPE_MEASUREMENT_AMPL, 4.0, 1e-9},
          {VQSCOPE_MEASUREMENT_PER, 800e-9, dt}}},
        // 1.1 MHz: the falling edges fall between samples (an edge on a sample may be sampled
        // on either side of it).
        {"pulse 2 Vpp 1.1 MHz",
         VQSCOPE_SIM_SIGNAL_PULSE,
         2.0,
         1.1e6,
         1.0,
         {{VQSCOPE_MEASUREMENT_HIGH, 2.0, 1e-12},
          {VQSCOPE_MEASUREMENT_LOW, 0.0, 1e-12},
          {VQSCOPE_MEASUREMENT_PWID, 0.1 / 1.1e6, dt},
          {VQSCOPE_MEASUREMENT_NWID, 0.9 / 1.1e6, dt},
          {VQSCOPE_MEASUREMENT_PDUT, 10.0, 100.0 * dt * 1.1e6},
          {VQSCOPE_MEASUREMENT_NDUT, 90.0, 100.0 * dt * 1.1e6},
          {VQSCOPE_MEASUREMENT_AVER, 0.2, 5e-3},
          {VQSCOPE_MEASUREMENT_FREQ, 1.1e6, 1.1e3}}},
    };
    for (const MeasureCase &c : cases) {
        SCOPED_TRACE(c.what);
        int h = open();
        ASSERT_EQ(vqscopeM_single_horizontal_points(h, 10000), 0);
        ASSERT_EQ(vqscopeM_single_horizontal_offset_time(h, 10e-6), 0);
        // Triggering at the signal's own offset puts the rising middle crossing at time 0. The
        // edge counts, the phase of 0 degrees and the first crossing's time all depend on that.
        ASSERT_EQ(vqscopeM_single_trigger_level(h, VQSCOPE_TRIGGER_SOURCE_INP1, c.offset), 0);
        ASSERT_EQ(vqscopeM_sim_signal(h, 0, c.shape, c.amplitude, c.frequency, c.offset), 0);
        ASSERT_EQ(vqscopeM_sim_measurements(h, VQSCOPE_SIM_MEASUREMENTS_COMPUTED), 0);
        // Takes the acquisition and checks the sample interval at once. The tolerances are given
        // in terms of dt, so with another rate they would no longer fit.
        ASSERT_DOUBLE_EQ(capture(h, 0).dt, dt);
        for (const Expected &e : c.expected) {
            uint16_t word = 9;
            const double v = measure(h, e.code, 0, &word);
            // Status 0 is checked separately from the value, so a no-result answer is reported as
            // such and not merely as a number out of tolerance.
            EXPECT_EQ(word, 0) << e.code;
            if (e.code == VQSCOPE_MEASUREMENT_THD) {
                EXPECT_LT(v, e.value);
            } else {
                EXPECT_NEAR(v, e.value, e.tolerance) << "code " << e.code;
            }
        }
    }
}

TEST_F(SimSignal, SpectralFiguresAndPhaseGiveTheirKnownValues) {
    struct Case {
        const char *what;
        int shape;
        double noise;
        int code;
        double expected, tolerance;
    };
    // A square wave's odd harmonics h (3, 5, 7, 9) have 1/h of its fundamental's amplitude; a
    // 2 Vpp sine holds 0.5 V^2 against the noise's 0.02^2.
    const double square_thd = 10.0 * std::log10(1.0 / 9 + 1.0 / 25 + 1.0 / 49 + 1.0 / 81);
    // A 1 V peak sine has a mean square of 0.5, and the noise 0.0004, a ratio of 1250 or about 31
    // dB. The effective bits follow from it: (30.97 - 1.76) / 6.02 = 4.85. For the square the four
    // harmonics add up to 0.184 of the fundamental's power, about -7.4 dB.
    const double sine_snr = 10.0 * std::log10(0.5 / (0.02 * 0.02));
    const Case cases[] = {
        {"square THD", VQSCOPE_SIM_SIGNAL_SQUARE, 0.0, VQSCOPE_MEASUREMENT_THD, square_thd, 0.1},
        {"square SFDR (the third harmonic)", VQSCOPE_SIM_SIGNAL_SQUARE, 0.0, VQSCOPE_MEASUREMENT_SFDR,
         20.0 * std::log10(3.0), 0.1},
        {"noisy sine SNR", VQSCOPE_SIM_SIGNAL_SINE, 0.02, VQSCOPE_MEASUREMENT_SNR, sine_snr, 0.3},
        {"noisy sine SNDR", VQSCOPE_SIM_SIGNAL_SINE, 0.02, VQSCOPE_MEASUREMENT_SNDR, sine_snr, 0.3},
        {"noisy sine ENOB", VQSCOPE_SIM_SIGNAL_SINE, 0.02, VQSCOPE_MEASUREMENT_ENOB, (sine_snr - 1.76) / 6.02, 0.05},
        {"clean sine SNR at the 120 dB floor", VQSCOPE_SIM_SIGNAL_SINE, 0.0, VQSCOPE_MEASUREMENT_SNR,
         10.0 * std::log10(0.5 / (1e-12 * 0.5)), 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int h = open();
        // At 2 ns a sample, 20,000 points last 40 us, which is 44 whole cycles of 1.1 MHz, so the
        // record ends at the phase it began with.
        ASSERT_EQ(vqscopeM_single_horizontal_points(h, 20000), 0);
        ASSERT_EQ(vqscopeM_sim_signal(h, 0, c.shape, 2.0, 1.1e6, 0.0), 0);
        // The seed is fixed, so the noise and with it the measured ratio are the same in every
        // run. The tolerance covers how far this one draw lies from the ideal value.
        ASSERT_EQ(vqscopeM_sim_noise(h, c.noise, 3), 0);
        ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
        uint16_t word = 9;
        // No acquisition is started first. The settings changed since the opening, so measuring
        // has to bring the record up to date just as reading does.
        EXPECT_NEAR(measure(h, c.code, 0, &word), c.expected, c.tolerance);
        EXPECT_EQ(word, 0);
    }
    // Triggered by INP2 at 0.707 V rising, an eighth of a cycle after its rise through 0 V: both
    // inputs (the same sine) rose through their middle 45 degrees before the trigger point.
    int h = open();
    ASSERT_EQ(vqscopeM_single_horizontal_points(h, 10000), 0);
    ASSERT_EQ(vqscopeM_single_horizontal_offset_time(h, 10e-6), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_single_trigger_source(h, VQSCOPE_TRIGGER_SOURCE_INP2), 0);
    ASSERT_EQ(vqscopeM_single_trigger_level(h, VQSCOPE_TRIGGER_SOURCE_INP2, 1.0 / std::sqrt(2.0)), 0);
    ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
    // An eighth of a cycle is 0.125 * 360 = 45 degrees. Each input is measured against the common
    // trigger point, so INP1 gives the same figure although it did not trigger.
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_PHAS, 0), 45.0, 0.5);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_PHAS, 1), 45.0, 0.5);
    // The first whole rise: the record opens 10 us before the trigger, on a rise not yet whole.
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_RTCR, 0), -125e-9 - 9e-6, 2e-9);
}

TEST_F(SimSignal, AMeasurementTheRecordCannotGiveHasTheNoResultValueAndStatus) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 0.0, 1e6, 0.3), 0);  // a flat line
    for (int code : {VQSCOPE_MEASUREMENT_FREQ, VQSCOPE_MEASUREMENT_PER, VQSCOPE_MEASUREMENT_RTIM,
                     VQSCOPE_MEASUREMENT_PWID, VQSCOPE_MEASUREMENT_PDUT, VQSCOPE_MEASUREMENT_ROV,
                     VQSCOPE_MEASUREMENT_THD, VQSCOPE_MEASUREMENT_PHAS, VQSCOPE_MEASUREMENT_CRMS}) {
        uint16_t word = 0;
        // The call itself succeeds; that there is no result is told by the value 9.91e37 and by
        // the status word. The word starts at 0, the value for a good result, so an unwritten one
        // fails the next check.
        EXPECT_EQ(measure(h, code, 0, &word), 9.91e37) << code;
        EXPECT_EQ(word, VQSCOPE_SIM_NO_RESULT) << code;
    }
    uint16_t word = 9;
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_AVER, 0, &word), 0.3, 1e-12);
    EXPECT_EQ(word, 0);
    // Counting edges on a flat line does have an answer, namely none, so this gives 0 and not the
    // no-result value.
    EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_REDG, 0), 0.0);
    // One rising edge only: a width needs the falling one after it, a period two rising ones.
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SQUARE, 2.0, 0.4e6, 0.0), 0);
    // The period is 2.5 us and the record runs from -0.5 to 1.5 us. It holds the rising edge at 0
    // and the falling one at 1.25 us, while the next rise at 2.5 us lies outside.
    ASSERT_EQ(vqscopeM_single_horizontal_offset_time(h, 0.5e-6), 0);
    EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_REDG, 0), 1.0);
    EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_PER, 0, &word), 9.91e37);
    EXPECT_EQ(word, VQSCOPE_SIM_NO_RESULT);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_PWID, 0, &word), 1.25e-6, 2e-9);
    EXPECT_EQ(word, 0);
}

TEST_F(SimSignal, ResultTableCellsWinAndListsAndGatesUseTheComputedValues) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_sim_signal(h, 1, VQSCOPE_SIM_SIGNAL_SQUARE, 1.0, 2e6, 0.0), 0);
    // The table mode first: the signal is sampled, the results still come from the table.
    int mode = -1;
    ASSERT_EQ(vqscopeM_sim_measurements_query(h, &mode), 0);
    EXPECT_EQ(mode, VQSCOPE_SIM_MEASUREMENTS_TABLE);
    EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_PTP, 0), 0.0);
    ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
    ASSERT_EQ(vqscopeM_sim_measurements_query(h, &mode), 0);
    EXPECT_EQ(mode, VQSCOPE_SIM_MEASUREMENTS_COMPUTED);
    EXPECT_EQ(vqscopeM_sim_measurements_query(h, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_PTP, 0), 2.0, 1e-4);
    // A nonzero cell takes precedence over the computed 2.0. An empty cell is plain zero, so the
    // sign bit of the minus zero written next is what marks that one as filled in.
    vqscopesim_channel_measurements[0][VQSCOPE_MEASUREMENT_PTP] = 3.5;
    vqscopesim_channel_measurements[0][VQSCOPE_MEASUREMENT_MAX] = -0.0;  // written, though zero
    EXPECT_EQ(measure(h, VQSCOPE_MEASUREMENT_PTP, 0), 3.5);
    // The sign has to be tested because -0.0 compares equal to 0.0, and the computed maximum is
    // about 1. The minimum's cell was not written, so that result is still computed.
    EXPECT_TRUE(std::signbit(measure(h, VQSCOPE_MEASUREMENT_MAX, 0)));
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_MIN, 0), -1.0, 1e-4);

    ASSERT_EQ(vqscopeM_measure_list_enable(h, 2, 1), 0);
    ASSERT_EQ(vqscopeM_measure_list_measurement(h, 2, 0, 0, VQSCOPE_MEASUREMENT_PTP), 0);
    ASSERT_EQ(vqscopeM_measure_list_measurement(h, 2, 1, 0, VQSCOPE_MEASUREMENT_MIN), 0);
    ASSERT_EQ(vqscopeM_measure_list_measurement(h, 2, 2, 1, VQSCOPE_MEASUREMENT_AMPL), 0);
    ASSERT_EQ(vqscopeM_measure_list_measurement(h, 2, 3, 1, VQSCOPE_MEASUREMENT_FREQ), 0);
    ASSERT_EQ(vqscopeM_measure_list_measurement(h, 2, 4, 2, VQSCOPE_MEASUREMENT_FREQ), 0);  // no record
    double report[8];
    uint16_t words[8];
    // The list mixes the sources: slot 0 comes from the table cell, slots 1 to 3 are computed from
    // two inputs, and slot 4 names an input without a record, which reads its zero cell with
    // status 0 and not the no-result value.
    ASSERT_EQ(vqscopeM_measure_list_report_status(h, 2, report, words), 0);
    EXPECT_EQ(report[0], 3.5);
    EXPECT_NEAR(report[1], -1.0, 1e-4);
    EXPECT_NEAR(report[2], 1.0, 1e-12);
    EXPECT_NEAR(report[3], 2e6, 2e6 * 1e-3);
    EXPECT_EQ(report[4], 0.0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], 0) << i;
    double plain[8];
    ASSERT_EQ(vqscopeM_measure_list_report(h, 2, plain), 0);
    // The arrays start uninitialised and are compared whole, so both report calls have to fill the
    // three unassigned slots too, and with the same bytes.
    EXPECT_EQ(std::memcmp(plain, report, sizeof plain), 0);

    // Gated to the points of the first half cycle: only the sine's positive half.
    ASSERT_EQ(vqscopeM_single_measure_method(h, VQSCOPE_MEASURE_METHOD_GATE), 0);
    // Point 500 is the trigger at time 0 and 250 points of 2 ns make 500 ns, half of the 1 us
    // period. Both gate ends lie on the zero crossings, so the minimum is 0 and not -1, and the
    // maximum comes a quarter period in, at 250 ns.
    ASSERT_EQ(vqscopeM_single_measure_gate_points(h, 500, 750), 0);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_MIN, 0), 0.0, 1e-12);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_TMAX, 0), 250e-9, 2e-9);
}

TEST_F(SimSignal, LimitAndMaskTestsJudgeTheRecord) {
    int h = open();
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_sim_measurements(h, 1), 0);
    ASSERT_EQ(vqscopeM_single_calculate_limit_test(h, 4, 0), 0);
    ASSERT_EQ(vqscopeM_single_calculate_limit_test_measurement(h, 4, VQSCOPE_MEASUREMENT_PTP), 0);
    struct Limits {
        double lower, upper;
        int failed;
    };
    // The measured value is 2.0 V: inside 1.9 to 2.1, below the lower limit 2.05, and above the
    // upper limit 1.99. So each limit is seen to fail by itself.
    for (const Limits &l : {Limits{1.9, 2.1, 0}, Limits{2.05, 3.0, 1}, Limits{0.0, 1.99, 1}}) {
        ASSERT_EQ(vqscopeM_single_calculate_limit_test_lower_limit(h, 4, l.lower), 0);
        ASSERT_EQ(vqscopeM_single_calculate_limit_test_upper_limit(h, 4, l.upper), 0);
        int failed = -1;
        ASSERT_EQ(vqscopeM_calculate_limit_test_fail(h, 4, &failed), 0);
        EXPECT_EQ(failed, l.failed) << l.lower << ".." << l.upper;
        unsigned tested = 0, failures = 9;
        double s[5];
        ASSERT_EQ(vqscopeM_calculate_limit_test_report(h, 4, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]),
                  0);
        // A scalar limit test judges one result, so one is tested and at most one fails. The first
        // of the five figures is the measured value itself.
        EXPECT_EQ(tested, 1u);
        EXPECT_EQ(failures, static_cast<unsigned>(l.failed));
        EXPECT_NEAR(s[0], 2.0, 1e-4);
    }

    // A mask of the sine 0.1 V either side, held in two reference channels; the measurement
    // gate does not narrow it.
    ASSERT_EQ(vqscopeM_single_measure_method(h, VQSCOPE_MEASURE_METHOD_GATE), 0);
    ASSERT_EQ(vqscopeM_single_measure_gate_points(h, 500, 750), 0);
    const Capture r = capture(h, 0);
    std::vector<double> below(r.points), above(r.points);
    for (std::size_t k = 0; k < r.points; ++k) below[k] = r.volts[k] - 0.1, above[k] = r.volts[k] + 0.1;
    // The references get the captured record's interval and start time, so each mask sample stands
    // for the same moment as the sample it bounds.
    ASSERT_EQ(vqscopeM_load_waveform(h, 8, below.data(), 1, r.points, 1, 4, r.dt, r.x0, 1.0, 0.0), 0);
    ASSERT_EQ(vqscopeM_load_waveform(h, 9, above.data(), 1, r.points, 1, 4, r.dt, r.x0, 1.0, 0.0), 0);
    ASSERT_EQ(vqscopeM_single_calculate_limit_test_measurement(h, 4, VQSCOPE_MEASUREMENT_MASK), 0);
    ASSERT_EQ(vqscopeM_single_calculate_mask_test_lower_reference(h, 4, 8), 0);
    ASSERT_EQ(vqscopeM_single_calculate_mask_test_upper_reference(h, 4, 9), 0);
    struct Mask {
        double amplitude, shift;
        int failed;
    };
    // The margin is 0.1 V. A shift of 0.05 stays inside it and 0.15 goes beyond. With 2.5 V
    // amplitude the peak is 1.25 V against an upper mask of about 1.1 V, so that fails without a
    // shift.
    for (const Mask &m : {Mask{2.0, 0.0, 0}, Mask{2.0, 0.05, 0}, Mask{2.0, 0.15, 1}, Mask{2.5, 0.0, 1}}) {
        ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, m.amplitude, 1e6, 0.0), 0);
        ASSERT_EQ(vqscopeM_calculate_mask_test_vertical_offset(h, m.shift), 0);
        int failed = -1;
        ASSERT_EQ(vqscopeM_calculate_limit_test_fail(h, 4, &failed), 0);
        EXPECT_EQ(failed, m.failed) << m.amplitude << " " << m.shift;
        unsigned tested = 0, failures = 0;
        double s[5];
        ASSERT_EQ(vqscopeM_calculate_limit_test_report(h, 4, &tested, &failures, &s[0], &s[1], &s[2], &s[3], &s[4]),
                  0);
        // The whole record is counted, 1000 points here, although the gate set above covers only
        // 500 to 750. With the gate applied the count would be smaller.
        EXPECT_EQ(tested, r.points);
        EXPECT_EQ(failures > 0, m.failed == 1);
    }
    // Table mode again: the mask test has no verdict, as before.
    ASSERT_EQ(vqscopeM_sim_measurements(h, 0), 0);
    // The start value shows that the call, which returns 1 here for having no verdict, left the
    // output alone. A caller has to look at the status before it uses the flag.
    int failed = -1;
    EXPECT_EQ(vqscopeM_calculate_limit_test_fail(h, 4, &failed), 1);
    EXPECT_EQ(failed, -1);
}

}  // namespace

// Cycle figures cover whole periods exactly, also when the crossings fall on samples: the
// window must not gain or lose a sample at one end only (a sampled sine's mean square over
// whole periods is exactly half its amplitude squared).
TEST_F(SimSignal, CycleFiguresCoverWholePeriodsWhenCrossingsFallOnSamples) {
    const int h = open();
    ASSERT_EQ(vqscopeM_single_horizontal_points(h, 5000), 0);  // 10 us at 500 MS/s: 10 periods
    // One period is 500 samples of 2 ns, so the zero crossings fall on samples, which is the case
    // to test. The peak is 0.8 V, half of the 1.6 V amplitude.
    ASSERT_EQ(vqscopeM_sim_signal(h, 0, VQSCOPE_SIM_SIGNAL_SINE, 1.6, 1e6, 0.0), 0);
    ASSERT_EQ(vqscopeM_sim_measurements(h, VQSCOPE_SIM_MEASUREMENTS_COMPUTED), 0);
    const Capture c = capture(h, 0);
    ASSERT_EQ(c.points, 5000u);
    // The expected RMS is 0.8 / sqrt(2) = 0.5657 V. One extra zero sample in about 5,000 would
    // lower it by some 6e-5 V, far more than the 1e-9 allowed, so the tolerance catches a window
    // that is a single sample too long.
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_CRMS, 0), 0.8 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_CAV, 0), 0.0, 1e-9);
    EXPECT_NEAR(measure(h, VQSCOPE_MEASUREMENT_CPER, 0), 1e-6, 1e-12);
}
