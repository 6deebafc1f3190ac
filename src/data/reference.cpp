// reference.cpp - display state, scaling and display format of a reference channel, addressed
// by its channel keyword (any channel index 0 to 11 converts, so inputs and calc channels too).
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Shared by the format setter and the format query, so the number-to-word pairs are the same in
// both directions. A change to an entry here affects both.
constexpr vq::Keywords kReferenceFormats{
    {{0, "MLIN"}, {1, "MLOG"}, {2, "PHAS"}, {3, "REAL"}, {4, "IMAG"}}, "MLIN"};

}  // namespace

extern "C" {

// Each function converts the channel before the simulated test, so -220 holds for both paths
// and the twin receives the index, not the keyword.

VQSCOPE_API int vqscopeM_reference_enable(int handle, int channel, int state) {
    vq::Instrument ins(handle);
    vq::Name name;
    // Only a negative status ends the call, and it goes back to the caller unchanged. The name is
    // used further down only once this test has passed.
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_enable, channel, state);
    // The display state has no subheader: the command is the bare channel keyword, a space and the
    // integer. The value is not range-checked here.
    return ins.send("%s %d", name, state);
}

VQSCOPE_API int vqscopeM_reference_query(int handle, int channel, int *state) {
    vq::Instrument ins(handle, state);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_query, channel, state);
    // The reply pattern has to match the pointer type: %d for this int, %lg for the queries that
    // read into a double.
    return ins.query(vq::q("%s?", name), "%d", state);
}

VQSCOPE_API int vqscopeM_reference_range(int handle, int channel, double range) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_range, channel, range);
    // In printf-style formatting %lg keeps six significant digits, so a range of 0.12345678 goes
    // out as 0.123457 and a later query need not return the exact double that was set.
    return ins.send("%s:RANG %lg", name, range);
}

VQSCOPE_API int vqscopeM_reference_range_query(int handle, int channel, double *range) {
    vq::Instrument ins(handle, range);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_range_query, channel, range);
    // The l matters when reading: a scanf-style %g would store a float through this double
    // pointer.
    return ins.query(vq::q("%s:RANG?", name), "%lg", range);
}

VQSCOPE_API int vqscopeM_reference_offset(int handle, int channel, double offset) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_offset, channel, offset);
    // The sign is kept and trailing zeros are dropped, so -0.250 is sent as -0.25.
    return ins.send("%s:OFFS %lg", name, offset);
}

VQSCOPE_API int vqscopeM_reference_offset_query(int handle, int channel, double *offset) {
    vq::Instrument ins(handle, offset);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_offset_query, channel, offset);
    return ins.query(vq::q("%s:OFFS?", name), "%lg", offset);
}

VQSCOPE_API int vqscopeM_reference_position(int handle, int channel, double position) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_position, channel, position);
    // Large values switch to exponent form: 1500000 goes out as 1.5e+06.
    return ins.send("%s:POS %lg", name, position);
}

VQSCOPE_API int vqscopeM_reference_position_query(int handle, int channel, double *position) {
    vq::Instrument ins(handle, position);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_position_query, channel, position);
    // Reading with %lg accepts both plain and exponent notation, so 0.5 and 5e-01 give the same
    // position.
    return ins.query(vq::q("%s:POS?", name), "%lg", position);
}

VQSCOPE_API int vqscopeM_reference_format(int handle, int channel, int format) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_format, channel, format);
    // The number becomes a word only on this path, so format 2 is sent as PHAS, while the twin
    // above takes the 2 itself.
    return ins.send("%s:FORM %s", name, kReferenceFormats.word(format));
}

VQSCOPE_API int vqscopeM_reference_format_query(int handle, int channel, int *format) {
    vq::Instrument ins(handle, format);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_reference_format_query, channel, format);
    // The reply is a word, so it is matched against the table instead of being read with a numeric
    // pattern; the caller deals in format numbers on both paths.
    return ins.query_keyword(vq::q("%s:FORM?", name), kReferenceFormats, format);
}

}  // extern "C"
