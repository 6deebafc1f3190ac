// sim_reference.cpp - simulated reference channel settings, kept in the channel record of any
// channel index 0 to 11.
#include "sim/sim_internal.hpp"

// The public functions let only 0 to 11 through, but the twins are exported and may be called
// directly: an index without a record is refused and nothing is touched.

extern "C" {

VQSCOPE_API int vqscopesim_reference_enable(int channel, int state) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].enabled = state;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_query(int channel, int *state) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *state = vqscopesim_channel_preamble[channel].enabled;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_range(int channel, double range) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].range = range;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_range_query(int channel, double *range) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *range = vqscopesim_channel_preamble[channel].range;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_offset(int channel, double offset) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].offset = offset;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_offset_query(int channel, double *offset) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *offset = vqscopesim_channel_preamble[channel].offset;
    return 0;
}

// The position is kept as an offset, a fraction of the range away from mid-screen.
VQSCOPE_API int vqscopesim_reference_position(int channel, double position) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    c.offset = (0.5 - position) * c.range;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_position_query(int channel, double *position) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    const vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    *position = -c.offset / c.range + 0.5;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_format(int channel, int format) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].format = format;
    return 0;
}

VQSCOPE_API int vqscopesim_reference_format_query(int channel, int *format) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    *format = vqscopesim_channel_preamble[channel].format;
    return 0;
}

}  // extern "C"
