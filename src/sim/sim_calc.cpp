// sim_calc.cpp - the simulated calc channels: enable, display format, range and offset in the
// channel record; position, function, operands, transforms and measurement in the calc record.
#include "sim/sim_internal.hpp"

namespace {

using vqsim::read_calc;
using vqsim::store_calc;

// The public functions pass any calc index through, so every twin that addresses a record
// checks it first: one without a record is refused and nothing is touched.
template <class T>
int store_channel(int channel, T vqscopesim_channel_record::*field, T value) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].*field = value;
    return 0;
}

template <class T>
int read_channel(int channel, T vqscopesim_channel_record::*field, T *out) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *out = vqscopesim_channel_preamble[channel].*field;
    return 0;
}


// A transform or measurement of one source: the source becomes the first operand.
int select_source(int channel, int source, int function) {
    if (!vqsim::is_calc(channel)) return vqsim::kRefused;
    vqscopesim_calc_record &r = vqsim::calc(channel);
    r.source1 = source;
    r.function = function;
    return 0;
}

constexpr int kFft = 9;
constexpr int kTimeTransform = 10;

}  // namespace

extern "C" {

// ---- channel record: any channel index 0-11 ----------------------------------------------

VQSCOPE_API int vqscopesim_calc_channel_enable(int calc, int state) {
    return store_channel(calc, &vqscopesim_channel_record::enabled, state);
}

VQSCOPE_API int vqscopesim_calc_channel_query(int calc, int *state) {
    return read_channel(calc, &vqscopesim_channel_record::enabled, state);
}

VQSCOPE_API int vqscopesim_calc_channel_format(int calc, int format) {
    return store_channel(calc, &vqscopesim_channel_record::format, format);
}

VQSCOPE_API int vqscopesim_calc_channel_format_query(int calc, int *format) {
    return read_channel(calc, &vqscopesim_channel_record::format, format);
}

VQSCOPE_API int vqscopesim_single_calculate_range(int calc, double range) {
    return store_channel(calc, &vqscopesim_channel_record::range, range);
}

VQSCOPE_API int vqscopesim_single_calculate_range_query(int calc, double *range) {
    return read_channel(calc, &vqscopesim_channel_record::range, range);
}

VQSCOPE_API int vqscopesim_single_calculate_offset(int calc, double offset) {
    return store_channel(calc, &vqscopesim_channel_record::offset, offset);
}

VQSCOPE_API int vqscopesim_single_calculate_offset_query(int calc, double *offset) {
    return read_channel(calc, &vqscopesim_channel_record::offset, offset);
}

// ---- calc record: calc channels 4-7 ---------------------------------------------------------

VQSCOPE_API int vqscopesim_calculate_position(int calc, double position) {
    return store_calc(calc, &vqscopesim_calc_record::position, position);
}

VQSCOPE_API int vqscopesim_calculate_position_query(int calc, double *position) {
    return read_calc(calc, &vqscopesim_calc_record::position, position);
}

// The public setter validates nothing before calling this twin; the code is kept as given,
// so the query reads back exactly what was set.
VQSCOPE_API int vqscopesim_single_calculate_function(int calc, unsigned function, int first, int second) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    vqscopesim_calc_record &r = vqsim::calc(calc);
    r.function = static_cast<int>(function);
    r.source1 = first;
    r.source2 = second;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_function_query(int calc, int *function, int *first, int *second) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    const vqscopesim_calc_record &r = vqsim::calc(calc);
    *function = r.function;
    *first = r.source1;
    *second = r.source2;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_fft(int calc, int source) { return select_source(calc, source, kFft); }

VQSCOPE_API int vqscopesim_single_calculate_fft_window(int calc, int window) {
    return store_calc(calc, &vqscopesim_calc_record::fft_window, window);
}

VQSCOPE_API int vqscopesim_single_calculate_fft_window_query(int calc, int *window) {
    return read_calc(calc, &vqscopesim_calc_record::fft_window, window);
}

VQSCOPE_API int vqscopesim_single_calculate_time_transform(int calc, int source) {
    return select_source(calc, source, kTimeTransform);
}

VQSCOPE_API int vqscopesim_single_calculate_time_transform_points(int calc, int points) {
    return store_calc(calc, &vqscopesim_calc_record::transform_points, points);
}

VQSCOPE_API int vqscopesim_single_calculate_time_transform_points_query(int calc, int *points) {
    return read_calc(calc, &vqscopesim_calc_record::transform_points, points);
}

// The measurement source is the first operand; the function stays as it was.
VQSCOPE_API int vqscopesim_single_calculate_measure_source(int calc, int source) {
    return store_calc(calc, &vqscopesim_calc_record::source1, source);
}

VQSCOPE_API int vqscopesim_single_calculate_measure_source_query(int calc, int *source) {
    return read_calc(calc, &vqscopesim_calc_record::source1, source);
}

VQSCOPE_API int vqscopesim_single_calculate_measure_type(int calc, int measurement) {
    return store_calc(calc, &vqscopesim_calc_record::measure_type, measurement);
}

VQSCOPE_API int vqscopesim_single_calculate_measure_type_query(int calc, int *measurement) {
    return read_calc(calc, &vqscopesim_calc_record::measure_type, measurement);
}

}  // extern "C"
