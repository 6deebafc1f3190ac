// convert.cpp - raw codes to volts, and the time axes.
//
// These passes run over records of millions of points, so they are written for speed, and still
// give bit for bit what a scalar loop gives: one multiply and one add, in that order, for a code;
// i * x_increment + x_origin for the hardware time axis; the running sum for the simulator's.
//
// The loops themselves (simd_kernels.hpp) come in SSE2 and AVX2 variants, chosen once from what
// the processor has. Outputs too large for the caches are written with streaming stores, and
// records of kPlan.pool_from points or more are split over the worker pool. How a pass is cut
// into tasks lives with the loops, where the tests reach it with small plans.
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
constexpr const k::Plan &kPlan = k::kPlan;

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

// Runs the tasks of a pass on the worker pool.
constexpr auto on_pool = [](std::size_t tasks, auto &task) { vq::pool::run(tasks, task); };

bool pooled(std::size_t points) { return points >= kPlan.pool_from; }

void copy_doubles(const Paths &p, const void *raw, std::size_t points, double *volts) {
    if (static_cast<const void *>(volts) == raw) return;
    const auto *bytes = static_cast<const unsigned char *>(raw);
    if (!streamed(volts, points) || overlap(raw, points * sizeof(double), volts, points * sizeof(double))) {
        std::memmove(volts, raw, points * sizeof(double));
        return;
    }
    const Convert fn = p.convert[4][true];
    k::split(kPlan, volts, 0, points, pooled(points), true, on_pool,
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
    float revision = 0.0f;
    if (vq::revision(handle, &revision) < 0 || !(revision > kCalcRevision)) return plain;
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
    const bool stream = streamed(volts, points);
    k::convert_phased(kPlan, p.convert[type][stream], p.convert[type][false], kDataTypes[type].bytes,
                      static_cast<const unsigned char *>(raw), points, scale, offset, volts, pooled(points), stream,
                      on_pool);
}

void copy_volts(double *volts, const double *source, std::size_t points) {
    copy_doubles(paths(), source, points, volts);
}

void fill_times(double *times, std::size_t points, double x_increment, double x_origin) {
    const bool stream = streamed(times, points);
    const Affine fn = paths().affine[stream];
    k::split(kPlan, times, 0, points, pooled(points), stream, on_pool,
             [&](std::size_t b, std::size_t e) { fn(times + b, e - b, b, x_increment, x_origin); });
}

// The running sum is not worth a serial scan over its blocks without threads to share them.
void fill_running_times(double *times, std::size_t points, double x_increment) {
    const bool stream = streamed(times, points);
    k::running_pass(kPlan, times, points, x_increment, pooled(points) && pool::threads() > 1, stream,
                    paths().affine[stream], [](std::size_t, std::size_t) {}, on_pool);
}

// One pass writes both arrays, a block of volts and then the block of times of the same points,
// so that each thread has one stream of reads and two of streaming stores, and the pool is
// taken once. Arrays that overlap go through the two passes, which give what a copy and then
// the sum give for any overlap.
void copy_volts_and_running_times(double *volts, const double *source, double *times, std::size_t points,
                                  double x_increment) {
    const std::size_t bytes = points * sizeof(double);
    if (volts == nullptr || times == nullptr || overlap(volts, bytes, source, bytes) ||
        overlap(times, bytes, source, bytes) || overlap(times, bytes, volts, bytes)) {
        if (volts != nullptr) copy_volts(volts, source, points);
        if (times != nullptr) fill_running_times(times, points, x_increment);
        return;
    }
    const Paths &p = paths();
    const bool stream_times = streamed(times, points), stream_volts = streamed(volts, points);
    const Convert copy = p.convert[4][stream_volts];
    const auto *from = reinterpret_cast<const unsigned char *>(source);
    k::running_pass(
        kPlan, times, points, x_increment, pooled(points) && pool::threads() > 1, stream_times || stream_volts,
        p.affine[stream_times],
        [&](std::size_t b, std::size_t e) { copy(from + b * sizeof(double), volts + b, e - b, 0.0, 0.0); }, on_pool);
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
