// sim_data.cpp - simulated acquisition control (always finished, untriggered, never running),
// transfer format settings and the waveform preamble.
#include <cmath>

#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"

namespace {

constexpr int kRealFormat = 1;

// Volts per code as the preamble reports it: the channel keeps its full-scale range, so the
// increment follows the transfer format selected at the time of the query.
double y_increment_of(double range) {
    const auto &f = vqscopesim_data_format;
    if (f.format == kRealFormat) return range;
    return range / std::pow(2.0, f.bits);
}

}  // namespace

extern "C" {

// ---- acquisition control ----

VQSCOPE_API int vqscopesim_soft_arm(int value) {
    vqscopesim_arm_state.armed = value;
    return 0;
}

VQSCOPE_API int vqscopesim_arm_state_query(int *state) {
    *state = vqscopesim_arm_state.armed;
    return 0;
}

VQSCOPE_API int vqscopesim_initiate_query(int *running) {
    *running = 0;
    return 0;
}

VQSCOPE_API int vqscopesim_capture_complete_query(int *complete) {
    *complete = 1;
    return 0;
}

VQSCOPE_API int vqscopesim_trigger_event_query(int *triggered) {
    *triggered = 0;
    return 0;
}

VQSCOPE_API int vqscopesim_trigger_timestamp(double *timestamp) {
    *timestamp = 0.0;
    return 0;
}

// ---- transfer formats ----

VQSCOPE_API int vqscopesim_format_data(int number_format, int bits) {
    vqscopesim_data_format.format = number_format;
    vqscopesim_data_format.bits = bits;
    return 0;
}

VQSCOPE_API int vqscopesim_format_data_query(int *number_format, int *bits) {
    *number_format = vqscopesim_data_format.format;
    *bits = vqscopesim_data_format.bits;
    return 0;
}

VQSCOPE_API int vqscopesim_format_precision(uint16_t first, uint16_t second) {
    vqscopesim_data_precision.first = first;
    vqscopesim_data_precision.second = second;
    return 0;
}

VQSCOPE_API int vqscopesim_format_precision_query(uint16_t *first, uint16_t *second) {
    *first = vqscopesim_data_precision.first;
    *second = vqscopesim_data_precision.second;
    return 0;
}

VQSCOPE_API int vqscopesim_interpolation(int mode) {
    vqscopesim_horizontal_state.interpolation = mode;
    return 0;
}

VQSCOPE_API int vqscopesim_interpolation_query(int *mode) {
    *mode = vqscopesim_horizontal_state.interpolation;
    return 0;
}

// ---- waveform preamble ----

VQSCOPE_API int vqscopesim_read_waveform_preamble(int channel, int *kind, uint32_t *points,
                                                  int *attribute, double *x_increment,
                                                  double *x_origin, double *y_increment,
                                                  double *y_origin) {
    // A direct call may pass any index; only 0 to 11 have a record.
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqsim::acquire_if_stale();
    const vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    *kind = c.kind;
    *points = c.points;
    *attribute = c.attribute;
    *x_increment = c.x_increment;
    *x_origin = c.x_origin;
    *y_increment = y_increment_of(c.range);
    *y_origin = c.offset;
    return 0;
}

}  // extern "C"
