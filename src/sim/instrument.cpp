// instrument.cpp - the simulated instrument as a whole: opening, identification, channel
// counts, close, reset and auto setup.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"

namespace {

// Opens a simulated instrument from its resource string, resets it and identifies it. The string
// is matched against marker tables, and the resulting family, platform and input count are packed
// into the handle, from which identification and the channel-count query later work them out
// again. Settings live in global records rather than per handle, so opening a second instrument
// also resets the first. The channel counts must be stored before the reset, because the reset
// reads the input count.
bool contains(const char *text, const char *marker) { return std::strstr(text, marker) != nullptr; }

// The value fills bits 1 and 2 of the handle and indexes kPlatformWords, so the numbering and that
// table must change together.
enum Platform { kPci = 0, kPxi = 1, kVxi = 2, kLxi = 3 };
// The value fills bits 3 and 4 of the handle and selects the row in kModelNames.
enum Family { kVq731x = 0, kVq51xx = 1, kVq58xx = 2, kVq732x = 3 };

struct Choice {
    int family;
    bool four_inputs;
};

// Model markers of the VXI and LAN/LXI platforms, tried in order; the last row matches anything.
struct Marker {
    const char *text;
    Choice choice;
};
constexpr Marker kFullMarkers[] = {
    {"VQ7311", {kVq731x, false}}, {"VQ7312", {kVq731x, true}},  {"VQ7328", {kVq732x, false}},
    {"VQ7329", {kVq732x, true}},  {"VQ5111", {kVq51xx, false}}, {"VQ5112", {kVq51xx, true}},
    {"VQ5821", {kVq58xx, false}}, {"VQ5831", {kVq58xx, false}}, {"VQ5841", {kVq58xx, false}},
    {"", {kVq58xx, true}}};
// PCI and PXI simulated instruments always have two inputs.
constexpr Marker kCardMarkers[] = {
    {"VQ731", {kVq731x, false}}, {"VQ732", {kVq732x, false}}, {"VQ51", {kVq51xx, false}},
    {"", {kVq58xx, false}}};

template <std::size_t N>
Choice choose(const char *resource, const Marker (&markers)[N]) {
    // The first row whose text occurs anywhere in the string wins, and case matters. A VXI
    // resource naming VQ5822, which has no row of its own, ends at the last one: the 58xx family
    // with four inputs.
    for (const Marker &m : markers)
        if (contains(resource, m.text)) return m.choice;
    return markers[N - 1].choice;
}

// Model names per family, two-input then four-input. Each last digit goes through the
// identification's channel-count rule (1 -> 2, 2 -> 4, 8 -> 2, 9 -> 4) and each name opens
// the same family again when used as a resource marker.
constexpr const char *kModelNames[4][2] = {
    {"VQ7311", "VQ7312"}, {"VQ5111", "VQ5112"}, {"VQ5821", "VQ5822"}, {"VQ7328", "VQ7329"}};
constexpr const char *kPlatformWords[4] = {"PCI", "PXI", "VXI", "LXI"};

void reset_channel_records() {
    for (int i = 0; i < VQSCOPESIM_CHANNELS; ++i) {
        auto &c = vqscopesim_channel_preamble[i];
        c.kind = 1;
        c.points = 1000;
        c.attribute = 1;
        c.x_increment = 2e-6;
        c.x_origin = 0.0;
        c.range = 10.0;
        c.offset = 0.0;
        c.format = 0;
        // The buffers have to be freed here, before reset_channel runs, because that function only
        // clears the pointers and would leak them. Freeing a null pointer does nothing, so
        // channels without a waveform need no test.
        std::free(vqscopesim_waveforms[i]);
        vqscopesim_waveforms[i] = nullptr;
    }
}

void reset_measurement_lists() {
    for (int list = 0; list < 4; ++list) {
        vqscopesim_measurement_list_state[list] = 0;
        for (auto &slot : vqscopesim_measurement_lists[list]) slot = {0, 0};
    }
}

void reset_channel(int i) {
    if (vqsim::has_input(i)) {
        vqscopesim_channel_enable(i, 1);
        auto &in = vqscopesim_input_channel[i];
        in.impedance = 50.0;
        vqscopesim_channel_preamble[i].range = 10.0;
        vqscopesim_channel_preamble[i].offset = 0.0;
        in.coupling = 1;
        in.filter = 0;
        in.attenuation = 1.0;
    } else {
        vqscopesim_channel_enable(i, 0);
    }
    // Channels 4 to 7 map to calc records 0 to 3, so channel 6 resets record 2; a lower channel
    // would give a negative index.
    if (i >= 4 && i <= 7) {
        auto &calc = vqscopesim_calc_channel[i - 4];
        calc.measure_type = 1;
        calc.limit_measurement = 1;
        calc.function = 0;
        calc.source1 = 0;
        calc.source2 = 1;
        // Before the horizontal defaults exist this gate is all zeros.
        vqsim::gate_by_times(vqsim::mask_gate(calc), 0.0, 0.0);
        calc.mask_method = 0;
    }
    vqscopesim_waveforms[i] = nullptr;
    for (double &cell : vqscopesim_channel_measurements[i]) cell = 0.0;
}

void reset_trigger() {
    auto &t = vqscopesim_trigger_state;
    t.video_standard = 1;
    t.video_field = 1;
    t.video_line = 1;
    t.pattern_mask = 0;
    t.pattern_truth = 0;
    t.type = 0;
    t.source = 10;
    if (vqscopesim_input_channels > 0) t.input_level[0] = 0.0;  // as the level setter allows
    t.pulse_upper_limit = 1e-6;
    t.pulse_lower_limit = 2e-6;
    t.glitch_limit = 0.0;
    t.holdoff = 0.0;
    t.event_count = 1;
    t.b_enable = 0;
    t.b_source = 10;
    t.b_slope = 0;
    t.b_holdoff = 0.0;
    t.b_event_count = 1;
}

}  // namespace

bool vqsim::is_simulated_resource(const char *resource) {
    // The null test comes first because strstr needs a valid string.
    return resource != nullptr && contains(resource, "SIM");
}

extern "C" {

VQSCOPE_API int vqscopesim_initialize(const char *resource, int /*id_query*/, int /*reset*/, int *handle) {
    if (!vqsim::is_simulated_resource(resource)) return -1;
    int platform = kPxi;
    // Order decides when several words occur: a string with both VXI and LAN opens as VXI. With
    // none of them the platform stays PXI.
    if (contains(resource, "VXI"))
        platform = kVxi;
    else if (contains(resource, "LAN") || contains(resource, "LXI"))
        platform = kLxi;
    else if (contains(resource, "PCI"))
        platform = kPci;
    // The platform picks the table, so a PCI resource naming VQ7312 still gets two inputs. In the
    // handle, VQ5112 on VXI becomes 1 * 8 + 2 * 2 + 1 = 13.
    Choice c = (platform == kVxi || platform == kLxi) ? choose(resource, kFullMarkers)
                                                      : choose(resource, kCardMarkers);
    *handle = c.family * 8 + platform * 2 + (c.four_inputs ? 1 : 0);
    vqscopesim_input_channels = c.four_inputs ? 4 : 2;
    vqscopesim_reference_channels = 4;
    vqscopesim_calc_channels = 4;
    vqscopesim_reset();
    return 0;
}

VQSCOPE_API int vqscopesim_close(void) { return 0; }

VQSCOPE_API int vqscopesim_idn(int handle, char *buffer) {
    // Keeping five bits holds the indexes inside both tables even for a negative handle. Handle 13
    // gives row 1, column 1 and platform 2, hence VQ5112 and VXI.
    unsigned h = static_cast<unsigned>(handle) & 31u;
    const char *model = kModelNames[(h >> 3) & 3u][h & 1u];
    const char *platform = kPlatformWords[(h >> 1) & 3u];
    // The text is 5 + 6 + 3 + 11 = 25 characters, which with the terminator fills the 26 bytes
    // exactly. The caller's buffer must hold that many, and a longer model name would cut the end
    // off.
    std::snprintf(buffer, 26, "VQAR,%s%s,SIMULATION", model, platform);
    return 0;
}

VQSCOPE_API int vqscopesim_num_of_chan(int handle, int *inputs, int *second, int *third) {
    *inputs = (handle & 1) ? 4 : 2;
    *second = 4;
    *third = 4;
    return 0;
}

VQSCOPE_API int vqscopesim_reset(void) {
    vqsim::reset_signals();
    reset_channel_records();
    reset_measurement_lists();
    for (int i = 0; i < VQSCOPESIM_CHANNELS; ++i) reset_channel(i);

    auto &cur = vqscopesim_cursors_state;
    cur.source = 0;
    cur.time1 = cur.time2 = cur.magnitude1 = cur.magnitude2 = 0.0;

    vqscopesim_arm_state.source = 18;
    vqscopesim_arm_state.polarity = 1;
    vqscopesim_arm_state.armed = 0;

    // Snapped with the acquisition type in force before this reset.
    vqscopesim_single_horizontal_points(1000);
    vqscopesim_single_horizontal_time(2e-6);
    vqscopesim_single_horizontal_offset_time(1e-6);

    auto &a = vqscopesim_acquisition_state;
    a.average = 0;
    a.type = 0;
    a.count = 1;
    a.continuous = 0;
    a.trigger_mode = 0;
    a.segment_mode = 1;
    a.segment_view = 1;
    a.average_view = 0;
    a.envelope_view = 0;

    reset_trigger();

    auto &x = vqscopesim_ext_output;
    x.enable = 0;
    x.source = 8;
    x.polarity = 1;
    x.pulse_period = 0.01;
    x.pulse_mode = 1;
    vqscopesim_ext_input_impedance = 50.0;

    vqscopesim_var_measure_status = 1;
    vqscopesim_var_status_state = {};
    return 0;
}

// No signal is examined: the result is the reset defaults, and stored waveforms are dropped too.
VQSCOPE_API int vqscopesim_auto_setup(void) { return vqscopesim_reset(); }

}  // extern "C"
