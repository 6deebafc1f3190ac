// sim_waveform.cpp - the simulated instrument's waveforms: load, upload, store, read and
// download. A channel's waveform is a heap array of `points` doubles in volts, owned by
// vqscopesim_waveforms and released with free (also by the reset).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "data/buffer.hpp"
#include "data/waveform_util.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"

namespace {

constexpr int kNoMemory = VQSCOPE_ERROR_NO_MEMORY;
constexpr int kNoWaveform = -1;
constexpr int kLowByte = 0xff;

// Code spans by which a y_increment becomes the stored full-scale range; any type above 4
// takes the last entry.
constexpr double kLoadSpans[] = {256.0, 65536.0, 4294967296.0, 4294967296.0, 1.0};
constexpr double kUploadSpans[] = {256.0, 65536.0, 4294967296.0, 256.0, 256.0};
// Codes of one volt-per-code increment in the range, by download type (the real types use none).
constexpr double kDownloadSpans[] = {256.0, 65536.0, 4294967296.0, 1.0, 1.0};
constexpr uint32_t kElementBytes[] = {1, 2, 4, 4, 8};
constexpr uint32_t kLastType = 4;

uint32_t type_row(uint32_t type) { return type < kLastType ? type : kLastType; }

bool overlaps(const void *a, uint64_t a_bytes, const void *b, uint64_t b_bytes) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a), b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// Where a channel's new waveform of @p count doubles goes: the channel's own buffer when it
// already holds exactly that many (nothing to allocate, nothing that can fail), else a new
// one. Null when the allocation fails; the channel is untouched either way until install().
double *target_for(int channel, uint32_t count, bool may_reuse) {
    double *held = vqscopesim_waveforms[channel];
    if (may_reuse && held != nullptr && vqscopesim_channel_preamble[channel].points == count) return held;
    return static_cast<double *>(vq::allocate_buffer(uint64_t{count} * sizeof(double)));
}

// Makes @p buffer the channel's waveform, releasing the one it replaces.
void install(int channel, double *buffer) {
    if (vqscopesim_waveforms[channel] != buffer) vq::release_buffer(vqscopesim_waveforms[channel]);
    vqscopesim_waveforms[channel] = buffer;
}

void set_record(int channel, int kind, uint32_t count, int attribute, double x_increment,
                double x_origin, double range, double offset) {
    vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    c.kind = kind;
    c.points = count;
    c.attribute = attribute;
    c.x_increment = x_increment;
    c.x_origin = x_origin;
    c.range = range;
    c.offset = offset;
}

// A stored volt as a code of the download's integer type: the nearest code, held to the
// type's range; not a number gives code 0.
template <class Code>
Code code_of(double volts, double y_increment, double y_origin) {
    const double q = std::round((volts - y_origin) / y_increment);
    if (std::isnan(q)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<Code>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<Code>::max());
    if (q <= lowest) return std::numeric_limits<Code>::min();
    if (q >= highest) return std::numeric_limits<Code>::max();
    return static_cast<Code>(q);
}

// Writes element k of a download: @p at gives the stored sample or null outside the record.
template <class Code, class At>
void encode_download(void *buffer, uint32_t count, At at, double y_increment, double y_origin) {
    auto *out = static_cast<Code *>(buffer);
    for (uint32_t k = 0; k < count; ++k) {
        const double *sample = at(k);
        if constexpr (std::numeric_limits<Code>::is_integer)
            out[k] = sample ? code_of<Code>(*sample, y_increment, y_origin) : Code{0};
        else
            out[k] = sample ? static_cast<Code>(*sample) : Code{0};
    }
}

}  // namespace

extern "C" {

// The new buffer is had before the channel changes, so a failed allocation loses nothing.
VQSCOPE_API int vqscopesim_load_waveform(int channel, const double *volts, int kind,
                                         uint32_t count, int attribute, uint32_t type,
                                         double x_increment, double x_origin,
                                         double y_increment, double y_origin) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    double *target = nullptr;
    if (count != 0) {
        target = target_for(channel, count, true);
        if (target == nullptr) return kNoMemory;
        std::memmove(target, volts, uint64_t{count} * sizeof(double));  // volts may be the held buffer
    }
    set_record(channel, kind, count, attribute, x_increment, x_origin,
               y_increment * kLoadSpans[type_row(type)], y_origin);
    install(channel, target);
    return 0;
}

VQSCOPE_API int vqscopesim_upload_record(int channel, const void *raw, int kind, uint32_t count,
                                         int attribute, uint32_t type, double x_increment,
                                         double x_origin, double y_increment, double y_origin) {
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    const uint32_t row = type_row(type);
    double *target = nullptr;
    if (count != 0) {
        // The held buffer is converted into only when the record does not lie in it, or
        // begins exactly where it does (an in-place conversion).
        const double *held = vqscopesim_waveforms[channel];
        const bool reuse = held == nullptr || raw == held ||
                           !overlaps(raw, uint64_t{count} * kElementBytes[row], held,
                                     uint64_t{vqscopesim_channel_preamble[channel].points} * sizeof(double));
        target = target_for(channel, count, reuse);
        if (target == nullptr) return kNoMemory;
        vq::convert_samples(raw, row, count, y_increment, y_origin, target);
    }
    set_record(channel, kind, count, attribute, x_increment, x_origin,
               y_increment * kUploadSpans[row], y_origin);
    install(channel, target);
    return 0;
}

VQSCOPE_API int vqscopesim_store_reference_waveform(int destination, int source) {
    if (!vqsim::has_record(destination) || !vqsim::has_record(source)) return vqsim::kRefused;
    const vqscopesim_channel_record &from = vqscopesim_channel_preamble[source];
    if (from.enabled == 0) return vqsim::kRefused;
    if (destination != source) {
        const double *held = vqscopesim_waveforms[source];
        double *target = nullptr;
        if (held != nullptr && from.points != 0) {
            target = target_for(destination, from.points, true);
            if (target == nullptr) return kNoMemory;
            std::memcpy(target, held, uint64_t{from.points} * sizeof(double));
        }
        vqscopesim_channel_record &to = vqscopesim_channel_preamble[destination];
        to.kind = from.kind;
        to.points = from.points;
        to.attribute = from.attribute;
        to.x_increment = from.x_increment;
        to.x_origin = from.x_origin;
        to.range = from.range;
        to.offset = from.offset;
        to.format = from.format;
        install(destination, target);
    }
    vqscopesim_channel_preamble[destination].enabled = 1;
    return 0;
}

VQSCOPE_API int vqscopesim_read_waveform(int channel, double *volts, double *times, uint32_t type) {
    (void)type;  // the stored values are volts already
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    // A call with neither array only asks whether there is a record (the sized read's first
    // step): it reads no data.
    vqsim::acquire_if_stale(volts != nullptr || times != nullptr ? channel : -1);
    const vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    const double *held = vqscopesim_waveforms[channel];
    if (c.points == 0 || (c.kind & kLowByte) == 0 || held == nullptr) return kNoWaveform;
    vq::copy_volts_and_running_times(volts, held, times, c.points, c.x_increment);
    return 0;
}

// Element k maps to a position of the stored record (see the header); what is written is the
// sample there, as a code of the download's type with the increment of that type's width (the
// channel's range over 2^8, 2^16 or 2^32: what the preamble reports once the matching transfer
// format is selected, as a hardware download selects it) and the channel's offset, so that the
// code-to-volt conversion gives the stored volts back (exactly for the floating point types, to
// within one code step for the integer types). The format in force is not used: under a real
// format, or none yet, the preamble reports the whole range per code, and every code would
// round to 0. Positions are computed from k, not summed, so they carry no accumulated rounding.
VQSCOPE_API int vqscopesim_download_record(int channel, uint32_t count, double start,
                                           double stop, void *buffer, uint32_t type) {
    (void)stop;
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    if (count == 0) return 0;
    vqsim::acquire_if_stale(channel);
    const vqscopesim_channel_record &c = vqscopesim_channel_preamble[channel];
    const uint32_t points = c.points;
    const double x_increment = c.x_increment, y_origin = c.offset;
    const double y_increment = c.range / kDownloadSpans[type_row(type)];
    const double *held = vqscopesim_waveforms[channel];
    const double P = static_cast<double>(points);
    const double H = held != nullptr ? P : 0.0;
    const double first = std::trunc(P * (start / (x_increment * P)));
    const double advance = H / static_cast<double>(count);
    auto at = [&](uint32_t k) -> const double * {
        const double point = std::trunc(first + static_cast<double>(k) * advance + 0.5);
        // Not a number and every position outside 0 to H - 1 fail this test.
        if (!(point >= 0.0 && point < H)) return nullptr;
        return held + static_cast<std::size_t>(point);
    };
    switch (type) {
        case 0: encode_download<int8_t>(buffer, count, at, y_increment, y_origin); break;
        case 1: encode_download<int16_t>(buffer, count, at, y_increment, y_origin); break;
        case 2: encode_download<int32_t>(buffer, count, at, y_increment, y_origin); break;
        case 3: encode_download<float>(buffer, count, at, y_increment, y_origin); break;
        default: encode_download<double>(buffer, count, at, y_increment, y_origin); break;
    }
    return 0;
}

}  // extern "C"
