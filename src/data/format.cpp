// format.cpp - transfer format, precision and interpolation settings, and the waveform
// preamble read.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr int kReal = 1;
constexpr vq::Keywords kNumberFormats{{{0, "INT"}, {kReal, "REAL"}}, "INT"};

constexpr vq::Keywords kInterpolations{{{0, "ZERO"}, {1, "FIRS"}, {2, "SINC"}}, "FIRS"};

// The reply word is bounded to the 256-byte buffer by a field width of 255: a longer word is
// cut there, matches no keyword and gives -902 (the bits after it are then not reached).
constexpr const char *kFormatDataReply = "%255[^,],%d";

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_format_data(int handle, int number_format, int bits) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_format_data, number_format, bits);
    const char *word = kNumberFormats.word(number_format);
    return ins.send("FORM:DATA %s,%d", word, bits);
}

// The bits are written as soon as the reply is read, whatever the word; only the number
// format waits for the word to be recognised.
VQSCOPE_API int vqscopeM_format_data_query(int handle, int *number_format, int *bits) {
    vq::Instrument ins(handle, number_format, bits);
    if (!number_format) return vq::kErrRange;  // written after the reply, so checked first
    if (ins.simulated()) return ins.twin(vqscopesim_format_data_query, number_format, bits);
    vq::Word word;
    // A reply without the bits field leaves them as they were.
    int status = ins.query("FORM:DATA?", kFormatDataReply, &word, bits);
    if (status < 0) return status;
    return kNumberFormats.code(word.text, number_format) ? status : vq::kErrKeyword;
}

VQSCOPE_API int vqscopeM_format_precision(int handle, uint16_t first, uint16_t second) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_format_precision, first, second);
    return ins.send("FORM:PREC %hu,%hu", first, second);
}

VQSCOPE_API int vqscopeM_format_precision_query(int handle, uint16_t *first, uint16_t *second) {
    vq::Instrument ins(handle, first, second);
    if (ins.simulated()) return ins.twin(vqscopesim_format_precision_query, first, second);
    return ins.query("FORM:PREC?", "%hu,%hu", first, second);
}

VQSCOPE_API int vqscopeM_interpolation(int handle, int mode) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_interpolation, mode);
    return ins.send("FORM:INT %s", kInterpolations.word(mode));
}

VQSCOPE_API int vqscopeM_interpolation_query(int handle, int *mode) {
    vq::Instrument ins(handle, mode);
    if (ins.simulated()) return ins.twin(vqscopesim_interpolation_query, mode);
    return ins.query_keyword("FORM:INT?", kInterpolations, mode);
}

// The channel is converted before the simulated test, so -220 holds for both paths.
VQSCOPE_API int vqscopeM_read_waveform_preamble(int handle, int channel, int *kind,
                                                uint32_t *points, int *attribute,
                                                double *x_increment, double *x_origin,
                                                double *y_increment, double *y_origin) {
    vq::Instrument ins(handle, kind, points, attribute, x_increment, x_origin, y_increment, y_origin);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated())
        return vqscopesim_read_waveform_preamble(channel, kind, points, attribute, x_increment,
                                                 x_origin, y_increment, y_origin);
    return ins.query(vq::q("TRAC:PRE? %s", name), "%d,%u,%d,%lg,%lg,%lg,%lg", kind, points,
                     attribute, x_increment, x_origin, y_increment, y_origin);
}

}  // extern "C"
