// sim_horizontal.cpp - simulated timebase queries, offset reference, rate and range stepping,
// sample clock, input delay, segments and channel state.
#include "sim/sim_internal.hpp"

namespace {

vqscopesim_horizontal_record &horizontal() { return vqscopesim_horizontal_state; }

double record_time() { return static_cast<double>(horizontal().points) * horizontal().interval; }

}  // namespace

extern "C" {

// ---- timebase ----------------------------------------------------------------------------

VQSCOPE_API int vqscopesim_single_horizontal_points_query(uint32_t *points) {
    *points = horizontal().points;
    return 0;
}

VQSCOPE_API int vqscopesim_single_horizontal_time_query(double *time) {
    *time = record_time();
    return 0;
}

VQSCOPE_API int vqscopesim_single_horizontal_offset_time_query(double *offset) {
    *offset = horizontal().offset_time;
    return 0;
}

VQSCOPE_API int vqscopesim_horizontal_offset_reference(double location) {
    horizontal().offset_time = record_time() * location;
    return 0;
}

VQSCOPE_API int vqscopesim_horizontal_offset_reference_query(double *location) {
    *location = horizontal().offset_time / record_time();
    return 0;
}

VQSCOPE_API int vqscopesim_horizontal_interval_query(double *interval) {
    *interval = horizontal().interval;
    return 0;
}

VQSCOPE_API int vqscopesim_horizontal_sample_rate_query(double *rate) {
    *rate = 1.0 / horizontal().interval;
    return 0;
}

// A negative step mirrors a positive one: step 1 doubles, step -1 halves; step 2 triples,
// step -2 takes a third. The factor is formed in double so that no step overflows.
VQSCOPE_API int vqscopesim_horizontal_next_sample_rate(const double *current, int step, double *next) {
    const double rate = *current;
    const double factor = step >= 0 ? static_cast<double>(step) + 1.0 : 1.0 - static_cast<double>(step);
    *next = step >= 0 ? rate * factor : rate / factor;
    return 0;
}

VQSCOPE_API int vqscopesim_horizontal_range_increment(int step, uint32_t requested, uint32_t *points,
                                                      int *flags) {
    const double wanted = static_cast<double>(requested) / record_time();
    double stepped = wanted;
    int status = vqscopesim_horizontal_next_sample_rate(&wanted, step, &stepped);
    if (status < 0) return status;
    // The new record time keeps the point count from before this call.
    const double time = static_cast<double>(horizontal().points) / stepped;
    status = vqscopesim_single_horizontal_points(requested);
    if (status < 0) return status;
    status = vqscopesim_single_horizontal_time(time);
    if (status < 0) return status;
    *points = horizontal().points;
    *flags = 0;
    return 0;
}

VQSCOPE_API int vqscopesim_interleaving(int *state) {
    *state = vqscopesim_data_format.interleaving;
    return 0;
}

// ---- sample clock ------------------------------------------------------------------------

// The record keeps the divider in a 32-bit int; the value passes through bit for bit.
VQSCOPE_API int vqscopesim_clock_divider(uint32_t divider) {
    vqscopesim_smpl_clk.divider = static_cast<int>(divider);
    return 0;
}

VQSCOPE_API int vqscopesim_clock_divider_query(uint32_t *divider) {
    *divider = static_cast<uint32_t>(vqscopesim_smpl_clk.divider);
    return 0;
}

VQSCOPE_API int vqscopesim_clock_source(int source) {
    vqscopesim_smpl_clk.source = source;
    return 0;
}

VQSCOPE_API int vqscopesim_clock_source_query(int *source) {
    *source = vqscopesim_smpl_clk.source;
    return 0;
}

// ---- inputs and channels -----------------------------------------------------------------

VQSCOPE_API int vqscopesim_input_delay(int channel, double delay) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    vqscopesim_input_channel[channel].delay = delay;
    return 0;
}

VQSCOPE_API int vqscopesim_input_delay_query(int channel, double *delay) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    *delay = vqscopesim_input_channel[channel].delay;
    return 0;
}

VQSCOPE_API int vqscopesim_channel_query(int channel, int *state) {
    // Records exist for 0-11 only, as for the enable.
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *state = vqscopesim_channel_preamble[channel].enabled;
    return 0;
}

// ---- segments ----------------------------------------------------------------------------

VQSCOPE_API int vqscopesim_segment_mode(int mode) {
    vqscopesim_acquisition_state.segment_mode = mode;
    return 0;
}

VQSCOPE_API int vqscopesim_segment_mode_query(int *mode) {
    *mode = vqscopesim_acquisition_state.segment_mode;
    return 0;
}

VQSCOPE_API int vqscopesim_segment_view(int view) {
    vqscopesim_acquisition_state.segment_view = view;
    return 0;
}

VQSCOPE_API int vqscopesim_segment_view_query(int *view) {
    *view = vqscopesim_acquisition_state.segment_view;
    return 0;
}

VQSCOPE_API int vqscopesim_segment_count_query(int *count) {
    *count = 1;
    return 0;
}

}  // extern "C"
