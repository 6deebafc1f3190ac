// simd_kernels.hpp - the loops over whole waveform records, one variant per instruction set.
//
// Every variant computes exactly what the scalar loop does (one multiply, then one add, for a
// code; a widening or a copy for the floating point types; i * step + origin for an affine time
// axis), so a result does not depend on the variant chosen. Codes are read through unaligned
// loads or memcpy only: a raw record may begin at any byte address.
//
// `Stream` variants write with streaming stores, which bypass the caches: filling an array larger
// than the caches through them would first read its old contents from memory. They peel scalar
// points until the output is aligned for the vector width, and do not fence: whoever ends a run
// of them calls fence() before the results are handed to anyone else.
//
// The AVX2 variants are compiled for that instruction set by function attribute and must only be
// called where the processor has it (cpu_has_avx2()). Fused multiply-adds are not enabled for
// them: they would change the last bit of the results.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VQ_X86_KERNELS 1
#define VQ_AVX2 __attribute__((target("avx2")))
#else
#define VQ_X86_KERNELS 0
#endif

namespace vq::kernels {

template <class T>
inline T load(const unsigned char *p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The result every variant must give for one sample.
template <class Code>
inline double volt_of(Code code, double scale, double offset) {
    if constexpr (std::is_floating_point_v<Code>) {
        (void)scale;
        (void)offset;
        return static_cast<double>(code);
    } else {
        return offset + scale * static_cast<double>(code);
    }
}

inline bool aligned_to(const double *p, std::uintptr_t bytes) {
    return reinterpret_cast<std::uintptr_t>(p) % bytes == 0;
}

// The plain loop: out[j] for the code at raw + j * sizeof(Code).
template <class Code>
void convert_scalar(const unsigned char *raw, double *out, std::size_t n, double scale, double offset) {
    for (std::size_t j = 0; j < n; ++j) out[j] = volt_of(load<Code>(raw + j * sizeof(Code)), scale, offset);
}

// out[j] = (first + j) * step + origin: the hardware time axis (step x_increment, origin
// x_origin) and a guessed stretch of the running sum (first 0). Indices stay below 2^53, so
// each is an exact double.
inline void affine_scalar(double *out, std::size_t n, std::size_t first, double step, double origin) {
    for (std::size_t j = 0; j < n; ++j) out[j] = static_cast<double>(first + j) * step + origin;
}

inline void fence() {
#if VQ_X86_KERNELS
    _mm_sfence();
#endif
}

#if VQ_X86_KERNELS

// ---- SSE2: part of every x86-64 processor ----

template <bool Stream>
inline void put2(double *p, __m128d v) {
    if constexpr (Stream)
        _mm_stream_pd(p, v);
    else
        _mm_storeu_pd(p, v);
}

struct Scaler2 {
    __m128d scale, offset;
    // The low two signed 32-bit integers of @p ints as volts.
    __m128d operator()(__m128i ints) const { return _mm_add_pd(offset, _mm_mul_pd(scale, _mm_cvtepi32_pd(ints))); }
};

// Eight signed 16-bit codes, as volts, to out[0..7].
template <bool Stream>
inline void put_eight16(__m128i codes16, const Scaler2 &f, double *out) {
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(codes16, codes16), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(codes16, codes16), 16);
    put2<Stream>(out, f(lo));
    put2<Stream>(out + 2, f(_mm_shuffle_epi32(lo, 0xee)));
    put2<Stream>(out + 4, f(hi));
    put2<Stream>(out + 6, f(_mm_shuffle_epi32(hi, 0xee)));
}

// Eight points from raw to out[0..7].
template <class Code, bool Stream>
inline void put_eight_sse2(const unsigned char *raw, const Scaler2 &f, double *out) {
    if constexpr (std::is_same_v<Code, int8_t>) {
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(raw));
        put_eight16<Stream>(_mm_srai_epi16(_mm_unpacklo_epi8(c, c), 8), f, out);
    } else if constexpr (std::is_same_v<Code, int16_t>) {
        put_eight16<Stream>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw)), f, out);
    } else if constexpr (std::is_same_v<Code, int32_t>) {
        for (int k = 0; k < 2; ++k) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 16 * k));
            put2<Stream>(out + 4 * k, f(c));
            put2<Stream>(out + 4 * k + 2, f(_mm_shuffle_epi32(c, 0xee)));
        }
    } else if constexpr (std::is_same_v<Code, float>) {
        for (int k = 0; k < 2; ++k) {
            const __m128 v = _mm_loadu_ps(reinterpret_cast<const float *>(raw + 16 * k));
            put2<Stream>(out + 4 * k, _mm_cvtps_pd(v));
            put2<Stream>(out + 4 * k + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
        }
    } else {
        static_assert(std::is_same_v<Code, double>);
        for (int k = 0; k < 4; ++k)
            put2<Stream>(out + 2 * k, _mm_loadu_pd(reinterpret_cast<const double *>(raw + 16 * k)));
    }
}

template <class Code, bool Stream>
void convert_sse2(const unsigned char *raw, double *out, std::size_t n, double scale, double offset) {
    std::size_t j = 0;
    if constexpr (Stream)
        for (; j < n && !aligned_to(out + j, 16); ++j) out[j] = volt_of(load<Code>(raw + j * sizeof(Code)), scale, offset);
    const Scaler2 f{_mm_set1_pd(scale), _mm_set1_pd(offset)};
    for (; j + 8 <= n; j += 8) put_eight_sse2<Code, Stream>(raw + j * sizeof(Code), f, out + j);
    convert_scalar<Code>(raw + j * sizeof(Code), out + j, n - j, scale, offset);
}

// Four independent index chains, so the loop is not held up by the latency of one addition.
template <bool Stream>
void affine_sse2(double *out, std::size_t n, std::size_t first, double step, double origin) {
    std::size_t j = 0;
    if constexpr (Stream)
        for (; j < n && !aligned_to(out + j, 16); ++j) out[j] = static_cast<double>(first + j) * step + origin;
    if (j + 8 <= n) {
        const __m128d s = _mm_set1_pd(step), o = _mm_set1_pd(origin), eight = _mm_set1_pd(8.0);
        const double i0 = static_cast<double>(first + j);
        __m128d a = _mm_set_pd(i0 + 1, i0), b = _mm_set_pd(i0 + 3, i0 + 2);
        __m128d c = _mm_set_pd(i0 + 5, i0 + 4), d = _mm_set_pd(i0 + 7, i0 + 6);
        for (; j + 8 <= n; j += 8) {
            put2<Stream>(out + j, _mm_add_pd(_mm_mul_pd(a, s), o));
            put2<Stream>(out + j + 2, _mm_add_pd(_mm_mul_pd(b, s), o));
            put2<Stream>(out + j + 4, _mm_add_pd(_mm_mul_pd(c, s), o));
            put2<Stream>(out + j + 6, _mm_add_pd(_mm_mul_pd(d, s), o));
            a = _mm_add_pd(a, eight);
            b = _mm_add_pd(b, eight);
            c = _mm_add_pd(c, eight);
            d = _mm_add_pd(d, eight);
        }
    }
    affine_scalar(out + j, n - j, first + j, step, origin);
}

// ---- AVX2 ----

template <bool Stream>
VQ_AVX2 inline void put4(double *p, __m256d v) {
    if constexpr (Stream)
        _mm256_stream_pd(p, v);
    else
        _mm256_storeu_pd(p, v);
}

struct Scaler4 {
    __m256d scale, offset;
};

VQ_AVX2 inline __m256d scaled4(const Scaler4 &f, __m128i ints) {
    return _mm256_add_pd(f.offset, _mm256_mul_pd(f.scale, _mm256_cvtepi32_pd(ints)));
}

// Sixteen points from raw to out[0..15].
template <class Code, bool Stream>
VQ_AVX2 inline void put_sixteen_avx2(const unsigned char *raw, const Scaler4 &f, double *out) {
    if constexpr (std::is_same_v<Code, int8_t>) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw));
        const __m256i lo = _mm256_cvtepi8_epi32(c), hi = _mm256_cvtepi8_epi32(_mm_srli_si128(c, 8));
        put4<Stream>(out, scaled4(f, _mm256_castsi256_si128(lo)));
        put4<Stream>(out + 4, scaled4(f, _mm256_extracti128_si256(lo, 1)));
        put4<Stream>(out + 8, scaled4(f, _mm256_castsi256_si128(hi)));
        put4<Stream>(out + 12, scaled4(f, _mm256_extracti128_si256(hi, 1)));
    } else if constexpr (std::is_same_v<Code, int16_t>) {
        for (int k = 0; k < 2; ++k) {
            const __m256i w = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 16 * k)));
            put4<Stream>(out + 8 * k, scaled4(f, _mm256_castsi256_si128(w)));
            put4<Stream>(out + 8 * k + 4, scaled4(f, _mm256_extracti128_si256(w, 1)));
        }
    } else if constexpr (std::is_same_v<Code, int32_t>) {
        for (int k = 0; k < 4; ++k)
            put4<Stream>(out + 4 * k, scaled4(f, _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 16 * k))));
    } else if constexpr (std::is_same_v<Code, float>) {
        for (int k = 0; k < 4; ++k)
            put4<Stream>(out + 4 * k, _mm256_cvtps_pd(_mm_loadu_ps(reinterpret_cast<const float *>(raw + 16 * k))));
    } else {
        static_assert(std::is_same_v<Code, double>);
        for (int k = 0; k < 4; ++k)
            put4<Stream>(out + 4 * k, _mm256_loadu_pd(reinterpret_cast<const double *>(raw + 32 * k)));
    }
}

template <class Code, bool Stream>
VQ_AVX2 void convert_avx2(const unsigned char *raw, double *out, std::size_t n, double scale, double offset) {
    std::size_t j = 0;
    if constexpr (Stream)
        for (; j < n && !aligned_to(out + j, 32); ++j) out[j] = volt_of(load<Code>(raw + j * sizeof(Code)), scale, offset);
    const Scaler4 f{_mm256_set1_pd(scale), _mm256_set1_pd(offset)};
    for (; j + 16 <= n; j += 16) put_sixteen_avx2<Code, Stream>(raw + j * sizeof(Code), f, out + j);
    for (; j < n; ++j) out[j] = volt_of(load<Code>(raw + j * sizeof(Code)), scale, offset);
}

template <bool Stream>
VQ_AVX2 void affine_avx2(double *out, std::size_t n, std::size_t first, double step, double origin) {
    std::size_t j = 0;
    if constexpr (Stream)
        for (; j < n && !aligned_to(out + j, 32); ++j) out[j] = static_cast<double>(first + j) * step + origin;
    if (j + 16 <= n) {
        const __m256d s = _mm256_set1_pd(step), o = _mm256_set1_pd(origin), sixteen = _mm256_set1_pd(16.0);
        const double i0 = static_cast<double>(first + j);
        __m256d a = _mm256_set_pd(i0 + 3, i0 + 2, i0 + 1, i0);
        __m256d b = _mm256_add_pd(a, _mm256_set1_pd(4.0));
        __m256d c = _mm256_add_pd(a, _mm256_set1_pd(8.0));
        __m256d d = _mm256_add_pd(a, _mm256_set1_pd(12.0));
        for (; j + 16 <= n; j += 16) {
            put4<Stream>(out + j, _mm256_add_pd(_mm256_mul_pd(a, s), o));
            put4<Stream>(out + j + 4, _mm256_add_pd(_mm256_mul_pd(b, s), o));
            put4<Stream>(out + j + 8, _mm256_add_pd(_mm256_mul_pd(c, s), o));
            put4<Stream>(out + j + 12, _mm256_add_pd(_mm256_mul_pd(d, s), o));
            a = _mm256_add_pd(a, sixteen);
            b = _mm256_add_pd(b, sixteen);
            c = _mm256_add_pd(c, sixteen);
            d = _mm256_add_pd(d, sixteen);
        }
    }
    for (; j < n; ++j) out[j] = static_cast<double>(first + j) * step + origin;
}

inline bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

inline bool cpu_has_avx2() { return false; }

#endif

// ---- the running sum of the simulator's time axis ----

inline uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }

// Sign and exponent: equal for two values of one binade (subnormals and zero count as one).
inline uint64_t binade_of(double value) { return bits_of(value) >> 52; }

// Whether the n >= 3 values after @p prev (prev + dx, then each previous one + dx) are
// b0 + j * d, j = 0 .. n - 1, and if so b0 and d.
//
// Within one binade every value is a multiple of its unit u, and rounding v + dx to nearest
// (ties to even) adds a multiple of u that depends on v only through the parity of v / u, and
// only when dx / u lies halfway between two integers. The steps therefore repeat with a period
// of at most two: when the first two steps are equal, all are, for as long as the values stay in
// the binade of b0. That holds when the guessed last value lies in it too (the values run
// monotonically). The last step is checked as well, because a value that lands on the lowest
// power of two of the binade from above was rounded at half the unit.
inline bool running_guess(double prev, double dx, std::size_t n, double &b0, double &d) {
    b0 = prev + dx;
    const double b1 = b0 + dx;
    d = b1 - b0;
    const auto guess = [&](std::size_t j) { return static_cast<double>(j) * d + b0; };
    const double last = guess(n - 1);
    return std::isfinite(dx) && std::isfinite(last) && binade_of(last) == binade_of(b0) &&
           bits_of(guess(1)) == bits_of(b1) && bits_of(b1 + dx) == bits_of(guess(2)) &&
           bits_of(guess(n - 2) + dx) == bits_of(last);
}

// The last of the n values after @p prev, computed as the serial sum would be, nothing stored.
inline double running_last(std::size_t n, double prev, double dx) {
    double b0 = 0.0, d = 0.0;
    if (n >= 3 && running_guess(prev, dx, n, b0, d)) return static_cast<double>(n - 1) * d + b0;
    double t = prev;
    for (std::size_t j = 0; j < n; ++j) t = t + dx;
    return t;
}

// out[j] = the j + 1-th value after @p prev of the serial sum; returns the last one. @p affine
// writes a guessed stretch (an affine_* variant).
template <class Affine>
double running_block(double *out, std::size_t n, double prev, double dx, Affine affine) {
    double b0 = 0.0, d = 0.0;
    if (n >= 3 && running_guess(prev, dx, n, b0, d)) {
        affine(out, n, 0, d, b0);
        return static_cast<double>(n - 1) * d + b0;
    }
    double t = prev;
    for (std::size_t j = 0; j < n; ++j) {
        t = t + dx;
        out[j] = t;
    }
    return t;
}

// ---- cutting a pass into tasks for the worker pool ----
//
// Each pass takes a Run, called as run(tasks, task) to run task(i) for every i in [0, tasks) in
// any order, on any threads (the library's runs them on the worker pool), and a Plan. Every
// cut gives the same bits as none: each task writes only its own points, and the running sum's
// tasks get the value before their first block from a serial scan.

struct Plan {
    std::size_t pool_from;  // records of this many points or more are cut
    std::size_t chunk;      // points of a task, at the least; a pass under two chunks is not cut
    std::size_t max_tasks;  // at most kMaxTasks
    std::size_t block;      // points of the running sum checked at once; a multiple of 8
};

inline constexpr std::size_t kMaxTasks = 256;
// What is left of an overlapping conversion after its phases goes through a local copy of this
// many points.
inline constexpr std::size_t kStage = 1024;
inline constexpr std::size_t kLineBytes = 64;
// Tasks of about 128K points from 1M on; blocks of 1024 points, a multiple of a cache line.
inline constexpr Plan kPlan = {std::size_t{1} << 20, std::size_t{128} << 10, kMaxTasks, 1024};

// Points from @p out to the next cache line boundary (0 to 7).
inline std::size_t to_line(const double *out) {
    return (kLineBytes - reinterpret_cast<std::uintptr_t>(out) % kLineBytes) % kLineBytes / sizeof(double);
}

// Calls body(begin, end) over [lo, hi) in pieces that begin on cache lines of @p out: as tasks
// of @p run when @p pooled and there is enough to share, else on the caller. Streamed stores are
// fenced at the end of each piece, on the thread that made them.
template <class Run, class Body>
void split(const Plan &plan, const double *out, std::size_t lo, std::size_t hi, bool pooled, bool stream, Run &&run,
           Body body) {
    const std::size_t n = hi - lo;
    if (!pooled || n < 2 * plan.chunk) {
        body(lo, hi);
        if (stream) fence();
        return;
    }
    const std::size_t skew = to_line(out + lo);
    const std::size_t max_tasks = std::min(plan.max_tasks, kMaxTasks);
    constexpr std::size_t line = kLineBytes;  // chunks grown past max_tasks stay multiples of 64 points
    std::size_t chunk = plan.chunk;
    if ((n - skew) / chunk >= max_tasks) chunk = ((n - skew) / max_tasks + line) / line * line;
    const std::size_t tasks = (n - skew + chunk - 1) / chunk;
    auto task = [&](std::size_t i) {
        const std::size_t begin = i == 0 ? lo : lo + skew + i * chunk;
        const std::size_t end = i + 1 == tasks ? hi : lo + skew + (i + 1) * chunk;
        body(begin, end);
        if (stream) fence();
    };
    run(tasks, task);
}

// Converts @p points codes of @p bytes each at @p raw to volts at @p volts with @p fn, in phases
// chosen so that no result is written over a code not yet read, however the two arrays overlap.
// From the top, [lo, top) may go once its results lie at or above every code below top; from
// the bottom, [bottom, hi) once its results lie at or below every code from bottom on. Each
// phase is a forward pass; an in-place int16 record takes about a dozen, from [n/4, n) down, and
// a record apart from its codes takes one. What the phases leave (a few points where results and
// codes cross) goes through a local copy and @p plain, the same conversion with plain stores.
template <class Convert, class Run>
void convert_phased(const Plan &plan, Convert fn, Convert plain, std::size_t bytes, const unsigned char *raw,
                    std::size_t points, double scale, double offset, double *volts, bool pooled, bool stream,
                    Run &&run) {
    const auto phase = [&](std::size_t lo, std::size_t hi) {
        split(plan, volts, lo, hi, pooled, stream, run, [&](std::size_t b, std::size_t e) {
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
        plain(staged, volts + bottom, n, scale, offset);
        bottom += n;
    }
}

// The running sum, times[0] = 0 and times[i] = times[i - 1] + dx, checked block by block in
// O(1) (running_guess) and each block written straight to @p times with @p affine (an affine_*
// variant) or, where the check fails, one step at a time. @p with(b, e) is called for pieces
// [b, e) that cover [0, points), each just before the times of the same points on the same
// thread, for a pass over another array fused with this one (it may write with streaming stores
// too: the fence comes after).
//
// When @p pooled, the blocks are shared as tasks of @p run; the value before each task's first
// block comes from a serial scan over the block ends (running_last), which stores nothing. Each
// block's values depend only on the value before it, so the result is the same for any cut.
template <class Affine, class With, class Run>
void running_pass(const Plan &plan, double *times, std::size_t points, double dx, bool pooled, bool stream,
                  Affine affine, With with, Run &&run) {
    if (points == 0) return;
    // Block 0 is [0, skew + block), its sum from point 1; block i > 0 begins at skew + i * block,
    // on a cache line of the times.
    const std::size_t skew = to_line(times), size = plan.block;
    const std::size_t blocks = points <= skew + size ? 1 : (points - skew + size - 1) / size;
    const auto begin_of = [&](std::size_t i) { return i == 0 ? std::size_t{0} : skew + i * size; };
    const auto end_of = [&](std::size_t i) { return std::min(points, skew + (i + 1) * size); };
    const auto fill = [&](std::size_t first, std::size_t last, double prev) {
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t b = begin_of(i), e = end_of(i);
            with(b, e);
            if (i == 0) {
                times[0] = 0.0;
                prev = running_block(times + 1, e - 1, 0.0, dx, affine);
            } else {
                prev = running_block(times + b, e - b, prev, dx, affine);
            }
        }
        if (stream) fence();
    };
    const std::size_t max_tasks = std::min(plan.max_tasks, kMaxTasks);
    const std::size_t per_task = std::max(std::max<std::size_t>(plan.chunk / size, 1), (blocks + max_tasks - 1) / max_tasks);
    const std::size_t tasks = (blocks + per_task - 1) / per_task;
    if (!pooled || tasks < 2) {
        fill(0, blocks, 0.0);
        return;
    }
    std::array<double, kMaxTasks> before{};
    double prev = 0.0;
    for (std::size_t t = 0; t < tasks; ++t) {
        before[t] = prev;
        if (t + 1 == tasks) break;
        for (std::size_t i = t * per_task; i < std::min(blocks, (t + 1) * per_task); ++i) {
            const std::size_t b = std::max<std::size_t>(begin_of(i), 1);
            prev = running_last(end_of(i) - b, prev, dx);
        }
    }
    auto task = [&](std::size_t t) { fill(t * per_task, std::min(blocks, (t + 1) * per_task), before[t]); };
    run(tasks, task);
}

}  // namespace vq::kernels
