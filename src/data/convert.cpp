// convert.cpp - raw codes to volts, and the time axes.
//
// These passes run over records of millions of points, so they are written for speed: the work
// is cut into blocks of kBlock points, walked from the last to the first (so that a conversion
// in place works), each converted by a forward loop over non-overlapping arrays. Every result
// is still one multiply and one add, in that order, so it is bit for bit what a scalar loop
// gives.
//
// Outputs too large for the caches are written with streaming stores straight from the
// registers (SSE2, part of every x86-64 processor): filling the caller's array through the
// caches would first read its old contents from memory, nearly doubling the traffic. Smaller
// outputs, unaligned arrays and other processors take the plain loop, which the vectoriser
// handles.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/dispatch.hpp"
#include "data/data_types.hpp"
#include "data/waveform_util.hpp"
#include "vqscope.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define VQ_STREAMING_STORES 1
#else
#define VQ_STREAMING_STORES 0
#endif

namespace {

constexpr std::size_t kBlock = 1024;
// The most points converted by one forward pass (a multiple of kBlock).
constexpr std::size_t kRun = 64 * kBlock;
// Outputs from this size on bypass the caches.
constexpr std::size_t kStreamFromBytes = std::size_t{8} << 20;

constexpr int kLowByte = 0xff;
constexpr int kCalcKind = 16;
constexpr float kCalcRevision = 6.0f;
// 20 log10(2^32), the decibel span of a full-range log magnitude code.
constexpr double kLogSpan = 192.65919722494797;

uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }

bool overlap(const void *a, std::size_t a_bytes, const void *b, std::size_t b_bytes) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a), b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// Whether @p points results written at @p out go past the caches.
bool streamed(const double *out, std::size_t points) {
    return VQ_STREAMING_STORES && points >= kStreamFromBytes / sizeof(double) &&
           reinterpret_cast<std::uintptr_t>(out) % 16 == 0;
}

// ---- the plain loops ----

template <class Code>
void scale_codes(const Code *__restrict in, double *__restrict out, std::size_t n, double scale,
                 double offset) {
    for (std::size_t j = 0; j < n; ++j) out[j] = offset + scale * static_cast<double>(in[j]);
}

void widen(const float *__restrict in, double *__restrict out, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) out[j] = static_cast<double>(in[j]);
}

// ---- the streaming loops (16-byte aligned outputs) ----

#if VQ_STREAMING_STORES

struct Scaler {
    __m128d scale, offset;
    // Two signed 32-bit integers (the low half of @p ints) as volts.
    __m128d operator()(__m128i ints) const {
        return _mm_add_pd(offset, _mm_mul_pd(scale, _mm_cvtepi32_pd(ints)));
    }
};

// Eight signed 16-bit codes widened to 32 bits, converted and streamed to out[0..7].
inline void stream_eight(__m128i codes16, const Scaler &f, double *out) {
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(codes16, codes16), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(codes16, codes16), 16);
    _mm_stream_pd(out, f(lo));
    _mm_stream_pd(out + 2, f(_mm_shuffle_epi32(lo, 0xee)));
    _mm_stream_pd(out + 4, f(hi));
    _mm_stream_pd(out + 6, f(_mm_shuffle_epi32(hi, 0xee)));
}

template <class Code>
void stream_codes(const Code *in, double *out, std::size_t n, double scale, double offset) {
    const Scaler f{_mm_set1_pd(scale), _mm_set1_pd(offset)};
    std::size_t j = 0;
    if constexpr (sizeof(Code) == 1) {
        for (; j + 16 <= n; j += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + j));
            stream_eight(_mm_srai_epi16(_mm_unpacklo_epi8(c, c), 8), f, out + j);
            stream_eight(_mm_srai_epi16(_mm_unpackhi_epi8(c, c), 8), f, out + j + 8);
        }
    } else if constexpr (sizeof(Code) == 2) {
        for (; j + 8 <= n; j += 8)
            stream_eight(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + j)), f, out + j);
    } else {
        for (; j + 4 <= n; j += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + j));
            _mm_stream_pd(out + j, f(c));
            _mm_stream_pd(out + j + 2, f(_mm_shuffle_epi32(c, 0xee)));
        }
    }
    for (; j < n; ++j) out[j] = offset + scale * static_cast<double>(in[j]);
}

void stream_widened(const float *in, double *out, std::size_t n) {
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128 v = _mm_loadu_ps(in + j);
        _mm_stream_pd(out + j, _mm_cvtps_pd(v));
        _mm_stream_pd(out + j + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
    for (; j < n; ++j) out[j] = static_cast<double>(in[j]);
}

// The source may be unaligned (a raw record at any byte address): it is read through unaligned
// loads and memcpy only, never through a double lvalue.
void stream_copy(const void *source, double *out, std::size_t n) {
    const auto *in = static_cast<const unsigned char *>(source);
    std::size_t j = 0;
    for (; j + 2 <= n; j += 2)
        _mm_stream_pd(out + j, _mm_loadu_pd(reinterpret_cast<const double *>(in + j * sizeof(double))));
    if (j < n) std::memcpy(out + j, in + j * sizeof(double), (n - j) * sizeof(double));
}

#endif

// Makes streamed stores ordered before whatever the caller does next.
void finish(bool stream) {
#if VQ_STREAMING_STORES
    if (stream) _mm_sfence();
#else
    (void)stream;
#endif
}

// The blocks from the last to the first. With the volts at the raw record's address a block's
// results land at or above its own codes and never on the codes of the blocks still to come; a
// block whose results would cover its own codes (the first few), or whose codes are not
// aligned for their type, is staged through a local copy first. Blocks that need no staging
// are taken together, up to kRun points: on records larger than the caches, many short
// backward steps make the memory traffic markedly slower than long forward runs.
template <class Code, class Plain, class Streaming>
void convert_blocks(const unsigned char *raw, std::size_t points, double *volts, Plain plain,
                    Streaming streaming) {
    const bool stream = streamed(volts, points);
    const bool aligned = reinterpret_cast<std::uintptr_t>(raw) % alignof(Code) == 0;
    const auto apart = [&](std::size_t begin, std::size_t end) {
        const std::size_t n = end - begin;
        return aligned &&
               !overlap(raw + begin * sizeof(Code), n * sizeof(Code), volts + begin, n * sizeof(double));
    };
    alignas(64) Code staged[kBlock];
    for (std::size_t end = points; end != 0;) {
        std::size_t begin = (end - 1) / kBlock * kBlock;
        const bool direct = apart(begin, end);
        if (direct)
            while (begin >= kBlock && end - (begin - kBlock) <= kRun && apart(begin - kBlock, end))
                begin -= kBlock;
        const std::size_t n = end - begin;
        const unsigned char *codes = raw + begin * sizeof(Code);
        double *out = volts + begin;
        const Code *in = reinterpret_cast<const Code *>(codes);
        if (!direct) {
            std::memcpy(staged, codes, n * sizeof(Code));
            in = staged;
        }
        if (stream)
            streaming(in, out, n);
        else
            plain(in, out, n);
        end = begin;
    }
    finish(stream);
}

struct Scaling {
    double scale;
    double offset;
};

// The scale and offset of the integer codes. A calc-channel record on an instrument above
// revision 6 is scaled by its display format; when the revision or the format cannot be read
// (or the instrument is simulated and has no I/O library behind it) the plain scaling holds,
// so no unset value is ever compared.
Scaling scaling_of(int handle, int channel, int kind, int bits, double y_increment, double y_origin) {
    const Scaling plain{y_increment, y_origin};
    if ((kind & kLowByte) != kCalcKind || vq::is_simulated_handle(handle)) return plain;
    const vq::Link *io = vq::link();
    if (io == nullptr) return plain;
    float revision = 0.0f;
    if (io->instr_revision_query(handle, &revision) < 0 || !(revision > kCalcRevision)) return plain;
    int format = 0;
    if (vqscopeM_calc_channel_format_query(handle, channel, &format) < 0) return plain;
    const double span = std::pow(2.0, bits);
    switch (format) {
        case VQSCOPE_CALC_FORMAT_MLIN: return {y_increment, span * 0.5 * y_increment};
        case VQSCOPE_CALC_FORMAT_MLOG: return {kLogSpan / span, 20.0 * std::log10(y_increment)};
        case VQSCOPE_CALC_FORMAT_PHAS: return plain;
        default: return {y_increment, 0.0};
    }
}

template <class Code>
void convert_integers(const unsigned char *raw, std::size_t points, double scale, double offset,
                      double *volts) {
    convert_blocks<Code>(
        raw, points, volts,
        [=](const Code *in, double *out, std::size_t n) { scale_codes(in, out, n, scale, offset); },
        [=](const Code *in, double *out, std::size_t n) {
#if VQ_STREAMING_STORES
            stream_codes(in, out, n, scale, offset);
#else
            scale_codes(in, out, n, scale, offset);
#endif
        });
}

void convert_floats(const unsigned char *raw, std::size_t points, double *volts) {
    convert_blocks<float>(
        raw, points, volts, [](const float *in, double *out, std::size_t n) { widen(in, out, n); },
        [](const float *in, double *out, std::size_t n) {
#if VQ_STREAMING_STORES
            stream_widened(in, out, n);
#else
            widen(in, out, n);
#endif
        });
}

void copy_doubles(const void *raw, std::size_t points, double *volts) {
    if (static_cast<const void *>(volts) == raw) return;
#if VQ_STREAMING_STORES
    if (streamed(volts, points) && !overlap(raw, points * sizeof(double), volts, points * sizeof(double))) {
        stream_copy(raw, volts, points);
        finish(true);
        return;
    }
#endif
    std::memmove(volts, raw, points * sizeof(double));
}

// Copies a block computed in a local buffer to the caller's array.
void store_block(double *dst, const double *src, std::size_t n, bool stream) {
#if VQ_STREAMING_STORES
    if (stream) {
        stream_copy(src, dst, n);
        return;
    }
#else
    (void)stream;
#endif
    std::memcpy(dst, src, n * sizeof(double));
}

}  // namespace

namespace vq {

void convert_samples(const void *raw, unsigned type, std::size_t points, double scale,
                     double offset, double *volts) {
    const auto *bytes = static_cast<const unsigned char *>(raw);
    switch (type) {
        case 0: convert_integers<int8_t>(bytes, points, scale, offset, volts); break;
        case 1: convert_integers<int16_t>(bytes, points, scale, offset, volts); break;
        case 2: convert_integers<int32_t>(bytes, points, scale, offset, volts); break;
        case 3: convert_floats(bytes, points, volts); break;
        default: copy_doubles(raw, points, volts); break;
    }
}

void fill_times(double *times, std::size_t points, double x_increment, double x_origin) {
#if VQ_STREAMING_STORES
    if (streamed(times, points)) {
        // Each lane holds its own index, a whole number below 2^53, so counting it up by 2 is
        // exact and the time is i * x_increment + x_origin as the scalar loop computes it.
        const __m128d step = _mm_set1_pd(x_increment), origin = _mm_set1_pd(x_origin);
        const __m128d two = _mm_set1_pd(2.0);
        __m128d index = _mm_set_pd(1.0, 0.0);
        std::size_t i = 0;
        for (; i + 2 <= points; i += 2) {
            _mm_stream_pd(times + i, _mm_add_pd(_mm_mul_pd(index, step), origin));
            index = _mm_add_pd(index, two);
        }
        for (; i < points; ++i) times[i] = static_cast<double>(i) * x_increment + x_origin;
        finish(true);
        return;
    }
#endif
    for (std::size_t begin = 0; begin < points; begin += kBlock) {
        const std::size_t n = points - begin < kBlock ? points - begin : kBlock;
        // begin + j is a whole number below 2^53: the sum of the two doubles is exact.
        const double base = static_cast<double>(begin);
        double *out = times + begin;
        for (std::size_t j = 0; j < n; ++j)
            out[j] = (base + static_cast<double>(static_cast<int>(j))) * x_increment + x_origin;
    }
}

// A running sum cannot be split without changing its roundings, but it can be guessed and
// checked: inside one binade every step adds the same rounded increment d, so a block is first
// filled with prev + k * d and then each value is confirmed to be the previous one plus
// x_increment, all in independent (vectorised) operations. Since the value before the block is
// right, a block that passes the check holds exactly the sequential sums; a block that fails
// (a binade boundary, a tie in the rounding, a value that is not finite) is summed one step at
// a time.
void fill_running_times(double *times, std::size_t points, double x_increment) {
    const bool stream = streamed(times, points);
    const bool guess = std::isfinite(x_increment);
    alignas(64) double block[kBlock];
    double prev = 0.0;
    for (std::size_t begin = 0; begin < points; begin += kBlock) {
        const std::size_t n = points - begin < kBlock ? points - begin : kBlock;
        std::size_t first = 0;
        if (begin == 0) {
            block[0] = 0.0;
            first = 1;
        }
        bool exact = false;
        if (guess && first < n) {
            const double d = (prev + x_increment) - prev;
            for (std::size_t m = first; m < n; ++m)
                block[m] = prev + static_cast<double>(static_cast<int>(m - first + 1)) * d;
            // Compared bit for bit, which also tells the two zeros apart.
            uint64_t wrong = bits_of(prev + x_increment) ^ bits_of(block[first]);
            for (std::size_t m = first + 1; m < n; ++m)
                wrong |= bits_of(block[m - 1] + x_increment) ^ bits_of(block[m]);
            exact = wrong == 0;
        }
        if (!exact) {
            double t = prev;
            for (std::size_t m = first; m < n; ++m) {
                t = t + x_increment;
                block[m] = t;
            }
        }
        prev = block[n - 1];
        store_block(times + begin, block, n, stream);
    }
    finish(stream);
}

}  // namespace vq

extern "C" {

// Points are converted from the last to the first, so that a volts array at the raw record's
// address is converted in place. The calc-format queries come before the type test.
VQSCOPE_API int vqscopeM_convert_code_to_volt(int handle, int channel, const void *raw,
                                              uint32_t type, int kind, int attribute,
                                              uint32_t points, double y_increment,
                                              double y_origin, double x_increment,
                                              double x_origin, double *volts) {
    (void)attribute;
    (void)x_increment;
    (void)x_origin;
    const vq::DataType *data = vq::data_type(type);
    constexpr int kUnknownTypeBits = 32;
    const Scaling s = scaling_of(handle, channel, kind, data ? data->bits : kUnknownTypeBits,
                                 y_increment, y_origin);
    if (data == nullptr) return vq::kErrRange;
    if (volts == nullptr || points == 0) return vq::kOk;
    vq::convert_samples(raw, type, points, s.scale, s.offset, volts);
    return vq::kOk;
}

}  // extern "C"
