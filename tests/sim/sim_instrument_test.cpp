// The simulated instrument as a whole: handle encoding, identification, reset defaults.
#include <cmath>
#include <cstring>

#include "sim/sim_models.hpp"

namespace {

// Opens one simulated handle per row straight through the simulator's own initialize and checks
// both the handle number and the input count derived from it. The rows cover markers that are
// absent, partial or given twice, so the table also fixes the defaults and the precedence between
// markers.
TEST(SimOpen, ResourceMarkersChooseTheHandle) {
    struct Case {
        const char *resource;
        int handle;
        int inputs;
    };
    // The handles add up from three parts. The family gives 0 for VQ731x, 8 for VQ51, 24 for
    // VQ732x and 16 otherwise; the platform adds 0 for PCI, 2 for no marker, 4 for VXI and 6 for
    // LAN or LXI; a four-input model adds 1. VQ7329 VXI is thus 24 + 4 + 1 = 29. On PCI or without
    // a platform marker the model digit is ignored, so VQ7312 PCI stays 0 with two inputs, and VXI
    // wins over LAN when both appear.
    const Case cases[] = {
        {"SIM VQ7311 VXI", 4, 2},  {"SIM VQ7312 VXI", 5, 4},   {"SIM VQ7328 VXI", 28, 2},
        {"SIM VQ7329 VXI", 29, 4}, {"SIM VQ5111 VXI", 12, 2},  {"SIM VQ5112 VXI", 13, 4},
        {"SIM VQ5831 VXI", 20, 2}, {"SIM VXI", 21, 4},         {"SIM VQ7311 LAN", 6, 2},
        {"SIM VQ7312 LXI", 7, 4},  {"SIM VQ7329 LAN", 31, 4},  {"SIM VQ5841 LXI", 22, 2},
        {"SIM LAN", 23, 4},        {"SIM VQ7312 PCI", 0, 2},   {"SIM VQ7321 PCI", 24, 2},
        {"SIM VQ5112 PCI", 8, 2},  {"SIM PCI", 16, 2},         {"SIM VQ7312", 2, 2},
        {"SIM VQ7329", 26, 2},     {"SIM VQ51", 10, 2},        {"SIM", 18, 2},
        {"SIM VQ7312 VXI LAN", 5, 4},
    };
    for (const Case &c : cases) {
        int h = -1;
        ASSERT_EQ(vqscopesim_initialize(c.resource, 0, 0, &h), 0) << c.resource;
        EXPECT_EQ(h, c.handle) << c.resource;
        int inputs = 0, second = 0, third = 0;
        vqscopesim_num_of_chan(h, &inputs, &second, &third);
        EXPECT_EQ(inputs, c.inputs) << c.resource;
        // The inputs the model lacks are off after the reset.
        EXPECT_EQ(vqscopesim_channel_preamble[3].enabled, c.inputs == 4 ? 1 : 0) << c.resource;
    }
    int h = 42;
    // The SIM prefix is case sensitive. A refused resource returns -1 and leaves the caller's
    // handle as it was, hence the 42.
    EXPECT_EQ(vqscopesim_initialize("sim VQ7312 VXI", 0, 0, &h), -1);
    EXPECT_EQ(h, 42);
}

// Walks the 24 handles that an open can give out and checks that handle, identification text and
// input count agree with one another.
TEST(SimIdentity, EveryHandedOutHandleRoundTripsThroughItsIdentification) {
    for (int h = 0; h < 32; ++h) {
        if (h < 4 && (h & 1)) continue;
        // Bit 0 marks four inputs and bits 1 and 2 hold the platform, where 0 and 1 exist with two
        // inputs only. Handle 9 gives (9 >> 1) & 3 = 0 and is skipped, while 13 gives 2 and stays.
        // The line above applies the same rule to handles below 8.
        if (h >= 8 && (h & 1) && ((h >> 1) & 3) < 2) continue;  // two-input-only platforms
        char idn[64];
        // The filler is not zero, so the terminator that strlen finds has to come from the call.
        // The longest text, as in VQAR,VQ7312VXI,SIMULATION, has 25 characters.
        std::memset(idn, '#', sizeof idn);
        ASSERT_EQ(vqscopesim_idn(h, idn), 0);
        ASSERT_LT(std::strlen(idn), 26u);
        EXPECT_EQ(std::strncmp(idn, "VQAR,", 5), 0);
        EXPECT_NE(std::strstr(idn, ",SIMULATION"), nullptr);
        // Reopening with the identification as the resource gives the same handle back.
        std::string resource = std::string("SIM ") + idn;
        int again = -1;
        ASSERT_EQ(vqscopesim_initialize(resource.c_str(), 0, 0, &again), 0);
        EXPECT_EQ(again, h) << idn;
        // Index 10 carries the input digit the identification rule decodes.
        int inputs = 0, s = 0, t = 0;
        vqscopesim_num_of_chan(h, &inputs, &s, &t);
        char d = idn[10];
        // The last model digit 1 means two inputs and 2 means four, so doubling works; 8 and 9 are
        // the VQ732x counterparts and need their own cases.
        int by_digit = d == '8' ? 2 : d == '9' ? 4 : 2 * (d - '0');
        EXPECT_EQ(by_digit, inputs) << idn;
    }
    char idn[64];
    vqscopesim_idn(5, idn);
    EXPECT_STREQ(idn, "VQAR,VQ7312VXI,SIMULATION");
    // Handle 6 is also what a LAN resource opens, but it identifies itself as LXI. Both markers
    // lead to the same handle, so the round trip above still holds.
    vqscopesim_idn(6, idn);
    EXPECT_STREQ(idn, "VQAR,VQ7311LXI,SIMULATION");
}

TEST(SimReset, DefaultsAfterOpening) {
    int h = -1;
    // The public initialize answers 1 on success, where the simulator's own function answers 0.
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7311 VXI", 0, 0, &h), 1);
    const auto &hz = vqscopesim_horizontal_state;
    EXPECT_EQ(hz.points, 1000u) << "2 us at 500 MS/s";
    EXPECT_DOUBLE_EQ(1.0 / hz.interval, 500e6);
    EXPECT_EQ(hz.offset_time, 1e-6);
    for (int i = 0; i < 12; ++i) {
        const auto &c = vqscopesim_channel_preamble[i];
        // VQ7311 VXI has two inputs, so only the first two of the twelve channel records come up
        // enabled; the other defaults are the same in all twelve.
        EXPECT_EQ(c.enabled, i < 2 ? 1 : 0) << i;
        EXPECT_EQ(c.points, 1000u);
        EXPECT_EQ(c.range, 10.0);
        EXPECT_EQ(c.x_increment, 2e-6);
        EXPECT_EQ(vqscopesim_waveforms[i], nullptr);
    }
    EXPECT_EQ(vqscopesim_input_channel[0].impedance, 50.0);
    EXPECT_EQ(vqscopesim_input_channel[1].coupling, 1);
    EXPECT_EQ(vqscopesim_input_channel[1].attenuation, 1.0);
    for (const auto &calc : vqscopesim_calc_channel) {
        EXPECT_EQ(calc.source2, 1);
        EXPECT_EQ(calc.measure_type, 1);
        EXPECT_EQ(calc.gate_stop_point, 0u);
        EXPECT_EQ(calc.gate_stop_frequency, 0.0);
    }
    EXPECT_EQ(vqscopesim_arm_state.source, 18);
    EXPECT_EQ(vqscopesim_trigger_state.source, 10);
    // The pulse limits start out crossed, with the lower above the upper. Code that reads them
    // after a reset must not assume they are in order.
    EXPECT_GT(vqscopesim_trigger_state.pulse_lower_limit, vqscopesim_trigger_state.pulse_upper_limit);
    EXPECT_EQ(vqscopesim_ext_output.source, 8);
    EXPECT_EQ(vqscopesim_ext_output.pulse_period, 0.01);
    EXPECT_EQ(vqscopesim_ext_input_impedance, 50.0);
    EXPECT_EQ(vqscopesim_var_measure_status, 1);
    EXPECT_EQ(vqscopesim_acquisition_state.segment_mode, 1);
    EXPECT_EQ(vqscopesim_acquisition_state.count, 1);
}

// Separates the fields that a reset rewrites from those that outlive it. Trigger slope, trigger
// levels and clock divider survive; channel range, waveform buffers and the status enable do not.
TEST(SimReset, KeepsWhatItDoesNotOwnAndFreesWaveforms) {
    int h = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h), 1);
    vqscopesim_trigger_state.slope = 1;
    vqscopesim_trigger_state.input_level[2] = 0.7;
    vqscopesim_smpl_clk.divider = 3;
    vqscopesim_channel_preamble[2].range = 0.5;
    // The block belongs to the simulator from here on: the reset has to release it and null the
    // pointer, so the test does not free it.
    vqscopesim_waveforms[2] = static_cast<double *>(std::malloc(8 * sizeof(double)));
    vqscopesim_var_status_state.operation_enable = 9;
    EXPECT_EQ(vqscopeM_reset(h), 0);
    EXPECT_EQ(vqscopesim_trigger_state.slope, 1);
    EXPECT_EQ(vqscopesim_trigger_state.input_level[2], 0.7);
    EXPECT_EQ(vqscopesim_smpl_clk.divider, 3);
    EXPECT_EQ(vqscopesim_channel_preamble[2].range, 10.0);
    EXPECT_EQ(vqscopesim_waveforms[2], nullptr);
    EXPECT_EQ(vqscopesim_var_status_state.operation_enable, 0);
}

TEST(SimReset, UsesTheAcquisitionTypeInForceBeforeIt) {
    int h = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h), 1);
    // The reset snaps its timebase before it clears the type. The wanted 500e6 becomes 5e9 at ten
    // times, which snaps to 4e9 and gives 400e6, or 800 points in 2 us. With the steps the other
    // way round the result would be 500e6 and 1000 points.
    vqscopesim_acquisition_state.type = 3;  // peak detect: rates scaled by 10 while snapping
    EXPECT_EQ(vqscopesim_reset(), 0);
    EXPECT_DOUBLE_EQ(1.0 / vqscopesim_horizontal_state.interval, 400e6);
    EXPECT_EQ(vqscopesim_horizontal_state.points, 800u);
    EXPECT_EQ(vqscopesim_acquisition_state.type, 0);
    EXPECT_EQ(vqscopesim_acquisition_state.average, 0);
}

TEST(SimTimebase, SnapsToTheLadder) {
    int h = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h), 1);
    struct Case {
        double wanted;
        double snapped;
    };
    // The switch between two rungs is their arithmetic midpoint, and the midpoint itself goes up:
    // 750e6 lies halfway between 500e6 and 1e9 and becomes 1e9, 7e9 lies halfway between 4e9 and
    // 10e9. Beyond the ends the rate is held at 50e3 or 200e9.
    const Case cases[] = {{750e6, 1e9}, {749e6, 500e6}, {3e9, 4e9}, {2.9e9, 2e9}, {150e9, 200e9},
                          {1e12, 200e9}, {74e3, 50e3}, {1.0, 50e3}, {7e9, 10e9}, {6.9e9, 4e9}};
    for (const Case &c : cases) {
        // Puts the count back to 1000, since the previous row left its own snapped count behind;
        // only then does the time t ask for exactly the wanted rate. For 750e6, t is 1.333 us and
        // the snapped 1e9 yields 1333 points.
        vqscopesim_single_horizontal_points(1000);
        double t = 1000.0 / c.wanted;
        ASSERT_EQ(vqscopesim_single_horizontal_time(t), 0);
        // The point count follows the snapped rate; the interval spreads the time over them.
        EXPECT_EQ(vqscopesim_horizontal_state.points, static_cast<uint32_t>(std::trunc(c.snapped * t))) << c.wanted;
        EXPECT_DOUBLE_EQ(vqscopesim_horizontal_state.interval * vqscopesim_horizontal_state.points, t);
    }
    // 5000 points keep the rate; 1 ms then gives 5e6 and 5000 points.
    vqscopesim_reset();
    vqscopesim_single_horizontal_points(5000);
    EXPECT_DOUBLE_EQ(vqscopesim_horizontal_state.points * vqscopesim_horizontal_state.interval, 10e-6);
    vqscopesim_single_horizontal_time(1e-3);
    EXPECT_DOUBLE_EQ(1.0 / vqscopesim_horizontal_state.interval, 5e6);
    EXPECT_EQ(vqscopesim_horizontal_state.points, 5000u);
}

// ---- per model ----------------------------------------------------------------------------

class SimResetModels : public vqtest::SimModelTest {};
INSTANTIATE_TEST_SUITE_P(Models, SimResetModels, ::testing::ValuesIn(vqtest::kSimModels), vqtest::sim_model_name);

// Fills the four input records with values that differ from the defaults, so a field that the
// reset skips would show up in the second loop.
TEST_P(SimResetModels, GivesEachInputTheModelHasItsFrontEndDefaults) {
    for (int i = 0; i < 4; ++i) {
        vqscopesim_input_channel[i] = {};
        vqscopesim_input_channel[i].impedance = 1e6;
        vqscopesim_input_channel[i].coupling = 7;
        vqscopesim_input_channel[i].filter = 3;
        vqscopesim_input_channel[i].attenuation = 10.0;
        vqscopesim_channel_preamble[i].range = 0.5;
        vqscopesim_channel_preamble[i].offset = 0.25;
    }
    ASSERT_EQ(vqscopeM_reset(handle()), 0);
    for (int i = 0; i < inputs(); ++i) {
        SCOPED_TRACE(i);
        const auto &in = vqscopesim_input_channel[i];
        EXPECT_EQ(in.impedance, 50.0);
        EXPECT_EQ(in.coupling, 1);
        EXPECT_EQ(in.filter, 0);
        EXPECT_EQ(in.attenuation, 1.0);
        EXPECT_EQ(vqscopesim_channel_preamble[i].range, 10.0);
        EXPECT_EQ(vqscopesim_channel_preamble[i].offset, 0.0);
        EXPECT_EQ(vqscopesim_channel_preamble[i].enabled, 1);
    }
    // Covers the inputs that a two-input model lacks as well as the channels above the inputs.
    for (int i = inputs(); i < VQSCOPESIM_CHANNELS; ++i) EXPECT_EQ(vqscopesim_channel_preamble[i].enabled, 0) << i;
}

}  // namespace
