// sim_vertical.cpp - the simulated input front end: range, offset, position, range stepping,
// protection, coupling, impedance, filter and attenuation.
#include <cmath>

#include "sim/sim_internal.hpp"

namespace {

vqscopesim_channel_record &channel_record(int channel) { return vqscopesim_channel_preamble[channel]; }
vqscopesim_input_record &input_record(int channel) { return vqscopesim_input_channel[channel]; }

// Stores a value into an input record field after the input check.
template <class T>
int store_input(int channel, T vqscopesim_input_record::*field, T value, int refusal) {
    if (!vqsim::has_input(channel)) return refusal;
    input_record(channel).*field = value;
    return 0;
}

template <class T>
int read_input(int channel, T vqscopesim_input_record::*field, T *out) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    *out = input_record(channel).*field;
    return 0;
}

}  // namespace

extern "C" {

// Range and offset are written for every channel with a record (calc and reference channels
// included); the public functions pass any index through, so one without a record is refused.
VQSCOPE_API int vqscopesim_single_input_range(int channel, double range) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    channel_record(channel).range = range;
    return 0;
}

VQSCOPE_API int vqscopesim_single_input_range_query(int channel, double *range) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    *range = channel_record(channel).range;
    return 0;
}

VQSCOPE_API int vqscopesim_single_input_offset(int channel, double offset) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    channel_record(channel).offset = offset;
    return 0;
}

VQSCOPE_API int vqscopesim_single_input_offset_query(int channel, double *offset) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    *offset = channel_record(channel).offset;
    return 0;
}

// The position is the fraction of the range that the offset moves the trace by: 0.5 is
// centred (offset 0).
VQSCOPE_API int vqscopesim_input_position(int channel, double position) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    auto &c = channel_record(channel);
    c.offset = (0.5 - position) * c.range;
    return 0;
}

VQSCOPE_API int vqscopesim_input_position_query(int channel, double *position) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    const auto &c = channel_record(channel);
    *position = -c.offset / c.range + 0.5;
    return 0;
}

// No ladder: the simulated range moves by powers of two.
VQSCOPE_API int vqscopesim_input_range_increment(int channel, int power) {
    double range = 0.0;
    int status = vqscopesim_single_input_range_query(channel, &range);
    if (status != 0) return status;
    return vqscopesim_single_input_range(channel, range * std::pow(2.0, power));
}

VQSCOPE_API int vqscopesim_input_protection_state(int channel, int state) {
    return store_input(channel, &vqscopesim_input_record::protection, state, vqsim::kRefused);
}
VQSCOPE_API int vqscopesim_input_protection_state_query(int channel, int *state) {
    return read_input(channel, &vqscopesim_input_record::protection, state);
}

VQSCOPE_API int vqscopesim_single_input_coupling(int channel, int coupling) {
    return store_input(channel, &vqscopesim_input_record::coupling, coupling, vqsim::kRefusedSetter);
}
VQSCOPE_API int vqscopesim_single_input_coupling_query(int channel, int *coupling) {
    return read_input(channel, &vqscopesim_input_record::coupling, coupling);
}

VQSCOPE_API int vqscopesim_single_input_impedance(int channel, double impedance) {
    return store_input(channel, &vqscopesim_input_record::impedance, impedance, vqsim::kRefusedSetter);
}
VQSCOPE_API int vqscopesim_single_input_impedance_query(int channel, double *impedance) {
    return read_input(channel, &vqscopesim_input_record::impedance, impedance);
}

VQSCOPE_API int vqscopesim_single_input_filter(int channel, int filter) {
    return store_input(channel, &vqscopesim_input_record::filter, filter, vqsim::kRefusedSetter);
}
VQSCOPE_API int vqscopesim_single_input_filter_query(int channel, int *filter) {
    return read_input(channel, &vqscopesim_input_record::filter, filter);
}

VQSCOPE_API int vqscopesim_single_input_attenuation(int channel, double attenuation) {
    return store_input(channel, &vqscopesim_input_record::attenuation, attenuation, vqsim::kRefusedSetter);
}
VQSCOPE_API int vqscopesim_single_input_attenuation_query(int channel, double *attenuation) {
    return read_input(channel, &vqscopesim_input_record::attenuation, attenuation);
}

}  // extern "C"
