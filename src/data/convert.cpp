// convert.cpp - raw codes to volts, and the time axes.
//
// These passes run over records of millions of points, so they are written for speed, and still
// give bit for bit what a scalar loop gives: one multiply and one add, in that order, for a code;
// i * x_increment + x_origin for the hardware time axis; the running sum for the simulator's.
//
// The loops themselves (simd_kernels.hpp) come in SSE2 and AVX2 variants, chosen once from what
// the processor has. Outputs too large for the caches are written with streaming stores, and
// records of kPoolFrom points or more are split over the worker pool.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/dispatch.hpp"
#include "data/data_types.hpp"
#include "data/simd_kernels.hpp"
#include "data/waveform_util.hpp"
#include "data/worker_pool.hpp"
#include "vqscope.h"

namespace {

namespace k = vq::kernels;

// Outputs from this size on bypass the caches.
constexpr std::size_t kStreamFromBytes = std::size_t{8} << 20;
// Records from this many points on are split over the worker pool, in tasks of about kChunk.
constexpr std::size_t kPoolFrom = std::size_t{1} << 20;
constexpr std::size_t kChunk = std::size_t{128} << 10;
constexpr std::size_t kMaxTasks = 256;
// Points of the running sum checked at once; a multiple of a cache line of doubles.
constexpr std::size_t kBlock = 1024;
// What is left of an overlapping conversion after its phases goes through a local copy.
constexpr std::size_t kStage = 1024;
constexpr std::size_t kLine = 64;

constexpr int kLowByte = 0xff;
constexpr int kCalcKind = 16;
constexpr float kCalcRevision = 6.0f;
// 20 log10(2^32), the decibel span of a full-range log magnitude code.
constexpr double kLogSpan = 192.65919722494797;

using Convert = void (*)(const unsigned char *, double *, std::size_t, double, double);
using Affine = void (*)(double *, std::size_t, std::size_t, double, double);

// The loops of one instruction set: convert[type][streamed], affine[streamed].
struct Paths {
    Convert convert[5][2];
    Affine affine[2];
};

#if VQ_X86_KERNELS
template <class Code>
constexpr std::array<Convert, 2> sse2 = {k::convert_sse2<Code, false>, k::convert_sse2<Code, true>};
template <class Code>
constexpr std::array<Convert, 2> avx2 = {k::convert_avx2<Code, false>, k::convert_avx2<Code, true>};

constexpr Paths kSse2 = {{{sse2<int8_t>[0], sse2<int8_t>[1]},
                          {sse2<int16_t>[0], sse2<int16_t>[1]},
                          {sse2<int32_t>[0], sse2<int32_t>[1]},
                          {sse2<float>[0], sse2<float>[1]},
                          {sse2<double>[0], sse2<double>[1]}},
                         {k::affine_sse2<false>, k::affine_sse2<true>}};
constexpr Paths kAvx2 = {{{avx2<int8_t>[0], avx2<int8_t>[1]},
                          {avx2<int16_t>[0], avx2<int16_t>[1]},
                          {avx2<int32_t>[0], avx2<int32_t>[1]},
                          {avx2<float>[0], avx2<float>[1]},
                          {avx2<double>[0], avx2<double>[1]}},
                         {k::affine_avx2<false>, k::affine_avx2<true>}};

const Paths &paths() {
    static const Paths &chosen = k::cpu_has_avx2() ? kAvx2 : kSse2;
    return chosen;
}
#else
constexpr Paths kScalar = {{{k::convert_scalar<int8_t>, k::convert_scalar<int8_t>},
                            {k::convert_scalar<int16_t>, k::convert_scalar<int16_t>},
                            {k::convert_scalar<int32_t>, k::convert_scalar<int32_t>},
                            {k::convert_scalar<float>, k::convert_scalar<float>},
                            {k::convert_scalar<double>, k::convert_scalar<double>}},
                           {k::affine_scalar, k::affine_scalar}};
const Paths &paths() { return kScalar; }
#endif

bool overlap(const void *a, std::size_t a_bytes, const void *b, std::size_t b_bytes) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a), b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// Whether @p points results written at @p out go past the caches.
bool streamed(const double *out, std::size_t points) {
    return VQ_X86_KERNELS && points >= kStreamFromBytes / sizeof(double) && k::aligned_to(out, sizeof(double));
}

// Points from @p index of @p out to the next cache line boundary (0 to 7).
std::size_t to_line(const double *out) {
    return (kLine - reinterpret_cast<std::uintptr_t>(out) % kLine) % kLine / sizeof(double);
}

// Calls body(begin, end) over [lo, hi) in pieces that begin on cache lines of @p out: on the
// pool when @p pooled and there is enough to share, else on the caller. Streamed stores are
// fenced at the end of each piece, on the thread that made them.
template <class Body>
void split(const double *out, std::size_t lo, std::size_t hi, bool pooled, bool stream, Body body) {
    const std::size_t n = hi - lo;
    if (!pooled || n < 2 * kChunk) {
        body(lo, hi);
        if (stream) k::fence();
        return;
    }
    const std::size_t skew = to_line(out + lo);
    std::size_t chunk = kChunk;
    if ((n - skew) / chunk >= kMaxTasks) chunk = ((n - skew) / kMaxTasks + kLine) / kLine * kLine;
    const std::size_t tasks = (n - skew + chunk - 1) / chunk;
    auto task = [&](std::size_t i) {
        const std::size_t begin = i == 0 ? lo : lo + skew + i * chunk;
        const std::size_t end = i + 1 == tasks ? hi : lo + skew + (i + 1) * chunk;
        body(begin, end);
        if (stream) k::fence();
    };
    vq::pool::run(tasks, task);
}

// Converts @p points codes of @p bytes each at @p raw to volts at @p volts, in phases chosen so
// that no result is written over a code not yet read, however the two arrays overlap. From the
// top, [lo, top) may go once its results lie at or above every code below top; from the
// bottom, [bottom, hi) once its results lie at or below every code from bottom on. Each phase
// is a forward pass; an in-place int16 record takes about a dozen, from [n/4, n) down, and a
// record apart from its codes takes one. What the phases leave (a few points where results and
// codes cross) goes through a local copy.
void convert_phased(const Paths &p, unsigned type, std::size_t bytes, const unsigned char *raw,
                    std::size_t points, double scale, double offset, double *volts) {
    const bool stream = streamed(volts, points);
    const bool pooled = points >= kPoolFrom;
    const Convert fn = p.convert[type][stream];
    const auto phase = [&](std::size_t lo, std::size_t hi) {
        split(volts, lo, hi, pooled, stream, [&](std::size_t b, std::size_t e) {
            fn(raw + b * bytes, volts + b, e - b, scale, offset);
        });
    };
    // Results begin this many bytes after the codes (negative: before them).
    const auto shift = static_cast<long long>(reinterpret_cast<std::uintptr_t>(volts) -
                                              reinterpret_cast<std::uintptr_t>(raw));
    const auto b = static_cast<long long>(bytes);
    std::size_t bottom = 0, top = points;
    while (top - bottom > kStage) {
        // The first lo with shift + 8 lo >= bytes * top.
        const long long need = b * static_cast<long long>(top) - shift;
        const std::size_t lo = need <= 0 ? bottom : std::max(bottom, static_cast<std::size_t>((need + 7) / 8));
        if (lo >= top) break;
        phase(lo, top);
        top = lo;
    }
    while (top - bottom > kStage) {
        // The last hi with shift + 8 hi <= bytes * bottom.
        const long long room = b * static_cast<long long>(bottom) - shift;
        const std::size_t hi = room <= 0 ? bottom : std::min(top, static_cast<std::size_t>(room / 8));
        if (hi <= bottom) break;
        phase(bottom, hi);
        bottom = hi;
    }
    alignas(64) unsigned char staged[kStage * sizeof(int32_t)];
    // The phases meet within a few points of where results and codes cross, so what is left
    // fits; the loop only guards that bound.
    while (bottom < top) {
        const std::size_t n = std::min(top - bottom, kStage);
        std::memcpy(staged, raw + bottom * bytes, n * bytes);
        p.convert[type][false](staged, volts + bottom, n, scale, offset);
        bottom += n;
    }
}

void copy_doubles(const Paths &p, const void *raw, std::size_t points, double *volts) {
    if (static_cast<const void *>(volts) == raw) return;
    const auto *bytes = static_cast<const unsigned char *>(raw);
    if (!streamed(volts, points) || overlap(raw, points * sizeof(double), volts, points * sizeof(double))) {
        std::memmove(volts, raw, points * sizeof(double));
        return;
    }
    const Convert fn = p.convert[4][true];
    split(volts, 0, points, points >= kPoolFrom, true,
          [&](std::size_t b, std::size_t e) { fn(bytes + b * sizeof(double), volts + b, e - b, 0.0, 0.0); });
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

}  // namespace

namespace vq {

void convert_samples(const void *raw, unsigned type, std::size_t points, double scale,
                     double offset, double *volts) {
    const Paths &p = paths();
    if (type >= 4) {
        copy_doubles(p, raw, points, volts);
        return;
    }
    convert_phased(p, type, kDataTypes[type].bytes, static_cast<const unsigned char *>(raw), points, scale,
                   offset, volts);
}

void copy_volts(double *volts, const double *source, std::size_t points) {
    copy_doubles(paths(), source, points, volts);
}

void fill_times(double *times, std::size_t points, double x_increment, double x_origin) {
    const bool stream = streamed(times, points);
    const Affine fn = paths().affine[stream];
    split(times, 0, points, points >= kPoolFrom, stream,
          [&](std::size_t b, std::size_t e) { fn(times + b, e - b, b, x_increment, x_origin); });
}

// The running sum is checked block by block in O(1) (kernels::running_guess) and each block
// written straight to the caller, as a guessed affine stretch or, where the check fails, one
// step at a time. Split over the pool, the value before each task's first block comes from a
// serial scan over the block ends, which stores nothing; each block's values depend only on the
// value before it, so the result is the same for any split.
void fill_running_times(double *times, std::size_t points, double x_increment) {
    if (points == 0) return;
    times[0] = 0.0;
    if (points == 1) return;
    const bool stream = streamed(times, points);
    const Affine affine = paths().affine[stream];
    // Block 0 is [1, skew + kBlock); block i > 0 begins at skew + i * kBlock, on a cache line.
    const std::size_t skew = to_line(times);
    const std::size_t blocks = points <= skew + kBlock ? 1 : (points - skew + kBlock - 1) / kBlock;
    const auto begin_of = [&](std::size_t i) { return i == 0 ? std::size_t{1} : skew + i * kBlock; };
    const auto end_of = [&](std::size_t i) { return std::min(points, skew + (i + 1) * kBlock); };
    const auto fill = [&](std::size_t first, std::size_t last, double prev) {
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t b = begin_of(i);
            prev = k::running_block(times + b, end_of(i) - b, prev, x_increment, affine);
        }
        if (stream) k::fence();
    };
    const std::size_t per_task = std::max(kChunk / kBlock, (blocks + kMaxTasks - 1) / kMaxTasks);
    const std::size_t tasks = (blocks + per_task - 1) / per_task;
    if (points < kPoolFrom || tasks < 2 || pool::threads() < 2) {
        fill(0, blocks, 0.0);
        return;
    }
    std::array<double, kMaxTasks> before{};
    double prev = 0.0;
    for (std::size_t t = 0; t < tasks; ++t) {
        before[t] = prev;
        if (t + 1 == tasks) break;
        for (std::size_t i = t * per_task; i < std::min(blocks, (t + 1) * per_task); ++i) {
            const std::size_t b = begin_of(i);
            prev = k::running_last(end_of(i) - b, prev, x_increment);
        }
    }
    auto task = [&](std::size_t t) { fill(t * per_task, std::min(blocks, (t + 1) * per_task), before[t]); };
    pool::run(tasks, task);
}

}  // namespace vq

extern "C" {

// A volts array at the raw record's address is converted in place (or overlapping it any other
// way: see convert_phased). The calc-format queries come before the type test.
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
