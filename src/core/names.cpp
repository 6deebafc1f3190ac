// names.cpp - the fixed name tables: channels, trigger sources and outputs, output sources,
// measurements; the input number of a channel and the tolerant comparison.
#include <cmath>

#include "core/dispatch.hpp"
#include "vqscope_core.h"

namespace {

constexpr const char *kChannels[] = {"INP1",  "INP2",  "INP3",  "INP4", "CALC1", "CALC2",
                                     "CALC3", "CALC4", "REF1",  "REF2", "REF3",  "REF4"};

constexpr const char *kTriggerSources[] = {"TTLT0", "TTLT1", "TTLT2", "TTLT3", "TTLT4",
                                           "TTLT5", "TTLT6", "TTLT7", "ECLT0", "ECLT1",
                                           "INP1",  "INP2",  "INP3",  "INP4",  "EXT",
                                           "STAR",  "MAN",   "PATT",  "IMM"};

constexpr const char *kTriggerOutputs[] = {"TTLT0", "TTLT1", "TTLT2", "TTLT3", "TTLT4",
                                           "TTLT5", "TTLT6", "TTLT7", "ECLT0", "ECLT1"};

constexpr const char *kOutputSources[] = {"ARM", "TRIG", "ATR", "BTR",  "CAPT", "OPC",
                                          "MSS", "CONS", "PULS", "REF", "LIM",  "PCOM"};

// Codes as the instrument numbers them: not quite alphabetical ("MID" after "MIN", "MASK" last).
constexpr const char *kMeasurements[] = {
    "NONE", "AC",   "AMPL", "AVER", "CAV",  "CFR",  "CPER", "CRMS", "DC",   "ENOB", "FEDG",
    "FOV",  "FPR",  "FREQ", "FTCR", "FTIM", "HIGH", "LOW",  "MAX",  "MIN",  "MID",  "NDUT",
    "NWID", "PDUT", "PER",  "PHAS", "PTP",  "PWID", "REDG", "ROV",  "RPR",  "RTCR", "RTIM",
    "SDEV", "SFDR", "SNDR", "SNR",  "THD",  "TMAX", "TMIN", "MASK"};

static_assert(std::size(kChannels) == 12 && std::size(kTriggerSources) == 19 &&
              std::size(kTriggerOutputs) == 10 && std::size(kOutputSources) == 12 &&
              std::size(kMeasurements) == 41);

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_channel_int_to_string(int code, char *keyword) {
    return vq::index_to_keyword(kChannels, code, keyword);
}
VQSCOPE_API int vqscopeM_channel_string_to_int(const char *keyword, int *code) {
    return vq::keyword_to_index(kChannels, keyword, code);
}
VQSCOPE_API int vqscopeM_trigger_source_int_to_string(int code, char *keyword) {
    return vq::index_to_keyword(kTriggerSources, code, keyword);
}
VQSCOPE_API int vqscopeM_trigger_source_string_to_int(const char *keyword, int *code) {
    return vq::keyword_to_index(kTriggerSources, keyword, code);
}
VQSCOPE_API int vqscopeM_trigger_output_int_to_string(int code, char *keyword) {
    return vq::index_to_keyword(kTriggerOutputs, code, keyword);
}
VQSCOPE_API int vqscopeM_trigger_output_string_to_int(const char *keyword, int *code) {
    return vq::keyword_to_index(kTriggerOutputs, keyword, code);
}
VQSCOPE_API int vqscopeM_output_source_int_to_string(int code, char *keyword) {
    return vq::index_to_keyword(kOutputSources, code, keyword);
}
VQSCOPE_API int vqscopeM_output_source_string_to_int(const char *keyword, int *code) {
    return vq::keyword_to_index(kOutputSources, keyword, code);
}
VQSCOPE_API int vqscopeM_measurement_int_to_string(int code, char *keyword) {
    return vq::index_to_keyword(kMeasurements, code, keyword);
}
VQSCOPE_API int vqscopeM_measurement_string_to_int(const char *keyword, int *code) {
    return vq::keyword_to_index(kMeasurements, keyword, code);
}

VQSCOPE_API int vqscopeM_channel_int(int channel, int *input) {
    if (input == nullptr) return vq::kErrRange;
    *input = (channel >= 0 && channel <= 11) ? channel % 4 + 1 : 1;
    return vq::kOk;
}

// The tolerance is one thousandth of the decade of |a|, so a negative reference matches
// values near itself; an infinite or NaN reference matches nothing (and cannot hang the
// decade loop). The thousandth is the double 0.001: its long double form lies below 0.001
// and would make a = 1e3, b = 1001 miss.
VQSCOPE_API int vqscopeM_float_match(double a, double b) {
    if (!std::isfinite(a) || std::isnan(b)) return 0;
    long double tolerance = 0.0L;
    if (a != 0.0) {
        long double m = std::fabs(static_cast<long double>(a));
        while (m >= 10.0L) m /= 10.0L;
        while (m < 1.0L) m *= 10.0L;
        tolerance = (std::fabs(static_cast<long double>(a)) / m) * static_cast<long double>(0.001);
    }
    long double difference = std::fabs(static_cast<long double>(b) - static_cast<long double>(a));
    return tolerance >= difference ? 1 : 0;
}

}  // extern "C"
