// The fast waveform passes against the plain scalar computation, bit for bit: every loop variant
// this processor can run (conversion, affine time axis, the running sum's checked blocks), the
// passes cut into tasks by small plans (the fused volts-and-times read, the phased conversion),
// and the library's passes through its interface with every overlap of codes and volts, in the
// simulated read, and with the worker pool at several thread counts and across fork.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

#include "data/simd_kernels.hpp"
#include "support/standin.hpp"

extern char **environ;

namespace {

namespace k = vq::kernels;
using vqtest::SimTest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kUnit = DBL_EPSILON;  // the spacing of doubles in [1, 2)

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// ---- the scalar references ----

template <class Code>
double reference_volt(Code code, double scale, double offset) {
    if constexpr (std::is_floating_point_v<Code>) {
        return static_cast<double>(code);
    } else {
        volatile double product = scale * static_cast<double>(code);  // never fused with the add
        return offset + product;
    }
}

double reference_time(std::size_t i, double step, double origin) {
    volatile double product = static_cast<double>(i) * step;
    return product + origin;
}

std::vector<double> reference_running(std::size_t n, double prev, double dx) {
    std::vector<double> out(n);
    for (double &v : out) v = prev = prev + dx;
    return out;
}

// Where @p got and @p want first differ in their bits, as a message; empty when they agree.
std::string first_difference(const double *got, const std::vector<double> &want) {
    if (want.empty() || std::memcmp(got, want.data(), want.size() * sizeof(double)) == 0) return {};
    for (std::size_t i = 0; i < want.size(); ++i)
        if (bits(got[i]) != bits(want[i]))
            return "point " + std::to_string(i) + " of " + std::to_string(want.size()) + ": got " +
                   std::to_string(got[i]) + " want " + std::to_string(want[i]);
    return {};
}

// An output area of @p n doubles at @p shift doubles past a cache line, with guards on both sides.
class Guarded {
public:
    Guarded(std::size_t n, std::size_t shift) : n_(n), shift_(shift), store_(n + shift + 2 * kGuard + 8) {
        auto address = reinterpret_cast<std::uintptr_t>(store_.data() + kGuard);
        base_ = kGuard + ((64 - address % 64) % 64) / sizeof(double) + shift;
        refill();
    }
    double *data() { return store_.data() + base_; }
    // Sentinels everywhere again, for another pass into the same memory.
    void refill() {
        for (double &v : store_) v = std::bit_cast<double>(kSentinel);
    }
    // Whether anything outside [data(), data() + n) was written.
    bool guards_intact() const {
        for (std::size_t i = 0; i < store_.size(); ++i)
            if ((i < base_ || i >= base_ + n_) && bits(store_[i]) != kSentinel) return false;
        return true;
    }

private:
    static constexpr std::size_t kGuard = 8;
    static constexpr uint64_t kSentinel = 0x7ff4dead0000beefull;
    std::size_t n_, shift_, base_ = 0;
    std::vector<double> store_;
};

// ---- the loop variants this processor runs ----

using Convert = void (*)(const unsigned char *, double *, std::size_t, double, double);
using Affine = void (*)(double *, std::size_t, std::size_t, double, double);

struct Variant {
    std::string name;
    Convert convert[5];
    Affine affine;
};

std::vector<Variant> variants() {
    std::vector<Variant> v = {{"scalar",
                               {k::convert_scalar<int8_t>, k::convert_scalar<int16_t>, k::convert_scalar<int32_t>,
                                k::convert_scalar<float>, k::convert_scalar<double>},
                               k::affine_scalar}};
#if VQ_X86_KERNELS
    v.push_back({"sse2",
                 {k::convert_sse2<int8_t, false>, k::convert_sse2<int16_t, false>, k::convert_sse2<int32_t, false>,
                  k::convert_sse2<float, false>, k::convert_sse2<double, false>},
                 k::affine_sse2<false>});
    v.push_back({"sse2 streamed",
                 {k::convert_sse2<int8_t, true>, k::convert_sse2<int16_t, true>, k::convert_sse2<int32_t, true>,
                  k::convert_sse2<float, true>, k::convert_sse2<double, true>},
                 k::affine_sse2<true>});
    if (k::cpu_has_avx2()) {
        v.push_back({"avx2",
                     {k::convert_avx2<int8_t, false>, k::convert_avx2<int16_t, false>,
                      k::convert_avx2<int32_t, false>, k::convert_avx2<float, false>,
                      k::convert_avx2<double, false>},
                     k::affine_avx2<false>});
        v.push_back({"avx2 streamed",
                     {k::convert_avx2<int8_t, true>, k::convert_avx2<int16_t, true>, k::convert_avx2<int32_t, true>,
                      k::convert_avx2<float, true>, k::convert_avx2<double, true>},
                     k::affine_avx2<true>});
    } else {
        std::printf("note: this processor has no AVX2; its variants are not run\n");
    }
#endif
    return v;
}

constexpr std::size_t kCodeBytes[] = {1, 2, 4, 4, 8};

// Codes of @p type: the extremes and awkward values of the type, then random bit patterns
// (for the floating point types: every class, subnormals, zeros, infinities and NaNs).
std::vector<unsigned char> codes_of(unsigned type, std::size_t n, uint32_t seed) {
    std::vector<unsigned char> raw(n * kCodeBytes[type]);
    std::mt19937_64 random(seed);
    for (std::size_t i = 0; i < raw.size(); i += 8) {
        const uint64_t word = random();
        std::memcpy(raw.data() + i, &word, std::min<std::size_t>(8, raw.size() - i));
    }
    const auto put = [&](std::size_t i, auto value) {
        if (i < n) std::memcpy(raw.data() + i * sizeof value, &value, sizeof value);
    };
    switch (type) {
        case 0: put(0, int8_t{-128}), put(1, int8_t{127}), put(2, int8_t{0}), put(3, int8_t{-1}); break;
        case 1: put(0, int16_t{-32768}), put(1, int16_t{32767}), put(2, int16_t{0}), put(3, int16_t{-1}); break;
        case 2: put(0, INT32_MIN), put(1, INT32_MAX), put(2, int32_t{0}), put(3, int32_t{-1}); break;
        case 3:
            put(0, -0.0f), put(1, std::numeric_limits<float>::denorm_min()), put(2, -INFINITY), put(3, NAN);
            put(4, FLT_MAX), put(5, 1e-40f);
            break;
        default:
            put(0, -0.0), put(1, kTiny), put(2, kInf), put(3, kNaN), put(4, DBL_MAX), put(5, -1e-310);
            put(6, std::bit_cast<double>(0x7ff0000000000001ull));  // a signalling NaN is copied as it is
            break;
    }
    return raw;
}

std::vector<double> reference_volts(unsigned type, const unsigned char *raw, std::size_t n, double scale,
                                    double offset) {
    std::vector<double> want(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char *p = raw + i * kCodeBytes[type];
        switch (type) {
            case 0: want[i] = reference_volt(k::load<int8_t>(p), scale, offset); break;
            case 1: want[i] = reference_volt(k::load<int16_t>(p), scale, offset); break;
            case 2: want[i] = reference_volt(k::load<int32_t>(p), scale, offset); break;
            case 3: want[i] = reference_volt(k::load<float>(p), scale, offset); break;
            default: want[i] = reference_volt(k::load<double>(p), scale, offset); break;
        }
    }
    return want;
}

struct Scaling {
    double scale, offset;
};
// Ordinary, subnormal products, signed zeros, overflow to infinity, NaN and infinity factors.
const Scaling kScalings[] = {{0.0123456789, -0.37}, {1e-300, -1e-310}, {-0.0, 0.0},  {-0.0, -0.0},
                             {1e308, 1e308},        {kNaN, 1.0},       {kInf, 0.0},  {kTiny, 0.0},
                             {-3.0517578125e-05, kInf}};
// Odd lengths, lengths around each vector width and unroll, and a few hundred points.
const std::size_t kSizes[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 257, 1000};

TEST(ConvertKernels, EveryVariantMatchesTheScalarLoop) {
    for (const Variant &v : variants()) {
        for (unsigned type = 0; type < 5; ++type) {
            // Codes from 0 to 3 bytes past an aligned address, results from 0 to 3 points past one.
            for (std::size_t from = 0; from < 4; ++from) {
                for (std::size_t n : kSizes) {
                    const std::vector<unsigned char> codes = codes_of(type, n, 17 * type + n);
                    std::vector<unsigned char> shifted(codes.size() + 64);
                    const std::size_t skew = (64 - reinterpret_cast<std::uintptr_t>(shifted.data()) % 64) % 64;
                    if (!codes.empty()) std::memcpy(shifted.data() + skew + from, codes.data(), codes.size());
                    for (const Scaling &s : kScalings) {
                        const std::vector<double> want = reference_volts(type, codes.data(), n, s.scale, s.offset);
                        for (std::size_t to = 0; to < 4; ++to) {
                            Guarded out(n, to);
                            v.convert[type](shifted.data() + skew + from, out.data(), n, s.scale, s.offset);
                            k::fence();
                            const std::string wrong = first_difference(out.data(), want);
                            ASSERT_TRUE(wrong.empty() && out.guards_intact())
                                << v.name << ", type " << type << ", codes +" << from << " bytes, results +" << to
                                << " points, scale " << s.scale << ", offset " << s.offset << ": "
                                << (wrong.empty() ? "wrote outside the results" : wrong);
                        }
                    }
                }
            }
        }
    }
}

TEST(ConvertKernels, AffineTimesMatchTheScalarFormula) {
    const Scaling axes[] = {{1e-9, 0.0},   {0.1, -0.1},  {-3e-7, 1e-3}, {kTiny, 0.0},   {-0.0, 0.0},
                            {-0.0, -0.0},  {1e308, 1e308}, {kNaN, 0.0}, {kInf, 0.0},    {0.0, kInf},
                            {1e-9, -kInf}, {DBL_MAX, -DBL_MAX}};
    const std::size_t firsts[] = {0, 5, (std::size_t{1} << 32) - 3, std::size_t{1} << 40};
    for (const Variant &v : variants()) {
        for (std::size_t first : firsts) {
            for (std::size_t n : kSizes) {
                for (const Scaling &a : axes) {
                    std::vector<double> want(n);
                    for (std::size_t j = 0; j < n; ++j) want[j] = reference_time(first + j, a.scale, a.offset);
                    for (std::size_t to = 0; to < 4; ++to) {
                        Guarded out(n, to);
                        v.affine(out.data(), n, first, a.scale, a.offset);
                        k::fence();
                        const std::string wrong = first_difference(out.data(), want);
                        ASSERT_TRUE(wrong.empty() && out.guards_intact())
                            << v.name << ", first index " << first << ", step " << a.scale << ", origin "
                            << a.offset << ", +" << to << " points: "
                            << (wrong.empty() ? "wrote outside the results" : wrong);
                    }
                }
            }
        }
    }
}

// ---- the running sum ----

// Increments that are decimal, prone to ties, negative, subnormal, overflowing, zero, not
// finite, and random over many binades.
std::vector<double> increments() {
    std::vector<double> dx = {1e-9,        1e-12,          0.1,          0.001,         2.5e-10,     1.0 / 3,
                              7e-9,        1e-6 / 3,       0.5,          0.25,          0x1p-20,     0x3p-30,
                              1.5 * kUnit, 0.5 * kUnit,    0.75 * kUnit, 1.375 * kUnit, kTiny,       3 * kTiny,
                              1e-310,      1e308,          DBL_MAX,      DBL_MAX / 3,   0.0,         -0.0,
                              kNaN,        kInf,           1e-300,       123456.789,    0x1.8p-1074 * 4};
    const std::size_t plain = dx.size();
    for (std::size_t i = 0; i < plain; ++i) dx.push_back(-dx[i]);
    std::mt19937_64 random(2024);
    for (int i = 0; i < 40; ++i) {
        const double mantissa = std::uniform_real_distribution<double>(1.0, 2.0)(random);
        dx.push_back(std::ldexp(mantissa, static_cast<int>(random() % 120) - 90) * (i % 2 ? -1 : 1));
    }
    return dx;
}

TEST(RunningTimes, CheckedBlocksMatchTheSerialSumForEveryVariant) {
    const double starts[] = {0.0, 1.0, 1.0 - kUnit / 2, -3.0, 1e300, 0.1, 5e-324, 1.0 + 1024 * kUnit};
    const std::size_t lengths[] = {1, 2, 3, 4, 5, 8, 1023, 1024, 1025, 3000};
    const std::vector<double> dxs = increments();
    for (const Variant &v : variants()) {
        for (double dx : dxs) {
            for (double prev : starts) {
                for (std::size_t n : lengths) {
                    const std::vector<double> want = reference_running(n, prev, dx);
                    for (std::size_t to = 0; to < 2; ++to) {
                        Guarded out(n, to);
                        const double last = k::running_block(out.data(), n, prev, dx, v.affine);
                        k::fence();
                        const std::string wrong = first_difference(out.data(), want);
                        ASSERT_TRUE(wrong.empty() && out.guards_intact() && bits(last) == bits(want.back()) &&
                                    bits(k::running_last(n, prev, dx)) == bits(want.back()))
                            << v.name << ", dx " << dx << ", after " << prev << ", " << n << " points, +" << to
                            << ": " << (wrong.empty() ? "the last value or the guards" : wrong);
                    }
                }
            }
        }
    }
}

// Two stretches that look clean by sign, exponent and their last step:
// - descending onto 1.0 by 1.375 units: in [1, 2) every step takes one unit off, but the step
//   from 1 + unit lands below 1.0, where the spacing is half a unit, at 1 - unit/2;
// - climbing by 1.5 units from just below 1.0: the first value, 1 + unit, is exact and odd, the
//   next ties and rounds to even (one unit on), and every step after that is two units.
TEST(RunningTimes, StretchesThatOnlyLookCleanAreSummedStepByStep) {
    struct Case {
        const char *name;
        double dx;
        double (*prev)(std::size_t n);
        double want_last, want_step_1, want_step_2;  // in units; last value 0 when not checked
    };
    const Case cases[] = {
        {"onto a power of two from above", -1.375 * kUnit,
         [](std::size_t n) { return 1.0 + static_cast<double>(n) * kUnit; }, 1.0 - kUnit / 2, -1, -1},
        {"up from the binade below", 1.5 * kUnit, [](std::size_t) { return 1.0 - kUnit / 2; }, 0.0, 1, 2},
    };
    for (const Case &c : cases) {
        for (std::size_t n : {std::size_t{4}, std::size_t{16}, std::size_t{1024}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " points");
            const double prev = c.prev(n);
            const std::vector<double> want = reference_running(n, prev, c.dx);
            // The fixture is the trap it means to be.
            if (c.want_last != 0.0) {
                ASSERT_EQ(want[n - 1], c.want_last);
                ASSERT_EQ(want[n - 2], 1.0 + kUnit);
            }
            ASSERT_EQ((want[1] - want[0]) / kUnit, c.want_step_1);
            ASSERT_EQ((want[2] - want[1]) / kUnit, c.want_step_2);
            for (const Variant &v : variants()) {
                std::vector<double> out(n);
                EXPECT_EQ(bits(k::running_block(out.data(), n, prev, c.dx, v.affine)), bits(want.back())) << v.name;
                EXPECT_EQ(first_difference(out.data(), want), "") << v.name;
            }
            EXPECT_EQ(bits(k::running_last(n, prev, c.dx)), bits(want.back()));
        }
    }
}

// ---- the cuts of a pass into tasks, with small plans ----

// Runs the tasks last first, so that a task that leaned on one before it having run would show,
// and counts them.
struct Backwards {
    std::size_t *tasks;
    template <class Task>
    void operator()(std::size_t n, Task &task) const {
        *tasks += n;
        for (std::size_t i = n; i-- > 0;) task(i);
    }
};

struct NamedPlan {
    const char *name;
    k::Plan plan;
};
// Tasks of two blocks; tasks grown to keep to three; one cache line a block with four tasks at
// most (several blocks a task); the library's own plan, which a small record does not cut.
const NamedPlan kSmallPlans[] = {{"chunks of 16", {0, 16, k::kMaxTasks, 8}},
                                 {"at most 3 tasks", {0, 16, 3, 16}},
                                 {"at most 4 tasks of 8-point blocks", {0, 8, 4, 8}},
                                 {"the library's", k::kPlan}};

// The lengths a small plan cuts: under two chunks, a few, many, with a short last piece.
const std::size_t kCutSizes[] = {1, 2, 3, 31, 32, 33, 100, 257, 1000, 1031};

TEST(CutPasses, TheFusedReadMatchesACopyAndTheSerialSumForEveryCut) {
    const double dxs[] = {1e-9, 0.1, 1.375 * kUnit, -2.5e-10, 1e-310, 1e300, -kInf, kNaN, -0.0};
    for (const Variant &v : variants()) {
        const bool stream = v.name.find("streamed") != std::string::npos;
        for (const NamedPlan &p : kSmallPlans) {
            for (std::size_t n : kCutSizes) {
                std::vector<double> source(n);
                for (std::size_t i = 0; i < n; ++i) source[i] = std::cos(static_cast<double>(i)) + static_cast<double>(i);
                for (double dx : dxs) {
                    std::vector<double> want = reference_running(n - 1, 0.0, dx);
                    want.insert(want.begin(), 0.0);
                    // Times and volts at different offsets from a cache line, so their pieces do not line up.
                    for (std::size_t to : {std::size_t{0}, std::size_t{3}}) {
                        Guarded times(n, to), volts(n, 7 - to);
                        std::size_t tasks = 0;
                        k::running_pass(
                            p.plan, times.data(), n, dx, true, stream, v.affine,
                            [&](std::size_t b, std::size_t e) {
                                v.convert[4](reinterpret_cast<const unsigned char *>(source.data() + b),
                                             volts.data() + b, e - b, 0.0, 0.0);
                            },
                            Backwards{&tasks});
                        const std::string wrong = first_difference(times.data(), want);
                        const std::string wrong_volts = first_difference(volts.data(), source);
                        ASSERT_TRUE(wrong.empty() && wrong_volts.empty() && times.guards_intact() &&
                                    volts.guards_intact())
                            << v.name << ", plan " << p.name << ", " << n << " points, dx " << dx << ", +" << to
                            << ": " << (!wrong.empty() ? "times " + wrong : !wrong_volts.empty() ? "volts " + wrong_volts : "wrote outside");
                        // The plans do cut what they should: a few tasks for most sizes.
                        if (p.plan.pool_from == 0 && n >= 64) {
                            EXPECT_GE(tasks, 2u) << p.name << ", " << n;
                        }
                    }
                }
            }
        }
    }
}

// The phased conversion of every overlap of codes and volts, each phase cut by a small plan.
TEST(CutPasses, PhasedConversionIsExactForEveryOverlapAndCut) {
    const std::vector<Variant> all = variants();
    const Convert *plain = all.front().convert;  // the scalar loops
    for (const Variant &v : all) {
        const bool stream = v.name.find("streamed") != std::string::npos;
        for (unsigned type = 0; type < 4; ++type) {
            const std::size_t s = kCodeBytes[type];
            // Past the few points left to the local copy, so that the phases run.
            for (std::size_t n : {k::kStage + 200, 4 * k::kStage + 3}) {
                const std::vector<unsigned char> codes = codes_of(type, n, 5 + type);
                const std::vector<double> want = reference_volts(type, codes.data(), n, 0.0123456789, -0.37);
                const long whole = static_cast<long>(n * s);
                const long shifts[] = {0, 1, 8, 24, 8 * (whole / 16) + 3, whole + 5, -1, -8, -64, -8 * (whole / 8) - 5};
                for (long shift : shifts) {
                    for (const NamedPlan &p : kSmallPlans) {
                        const std::size_t lead = static_cast<std::size_t>(std::labs(shift)) + 64;
                        std::vector<double> store((2 * lead + n * 8 + codes.size()) / 8 + 2);
                        double *volts = store.data() + lead / 8 + 1;
                        unsigned char *raw = reinterpret_cast<unsigned char *>(volts) - shift;
                        std::memcpy(raw, codes.data(), codes.size());
                        std::size_t tasks = 0;
                        k::convert_phased(p.plan, v.convert[type], plain[type], s, raw, n, 0.0123456789, -0.37,
                                          volts, true, stream, Backwards{&tasks});
                        ASSERT_EQ(first_difference(volts, want), "")
                            << v.name << ", type " << type << ", " << n << " points, results " << shift
                            << " bytes from the codes, plan " << p.name;
                        if (p.plan.pool_from == 0) {
                            EXPECT_GE(tasks, 2u) << p.name << ", shift " << shift;
                        }
                    }
                }
            }
        }
    }
}

// ---- through the library ----

unsigned expected_pool_threads() {
    const char *setting = std::getenv("VQSCOPE_THREADS");
    if (setting != nullptr && *setting != '\0') {
        char *end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 256) return static_cast<unsigned>(n);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    const unsigned cpus = static_cast<unsigned>(CPU_COUNT(&set));
    return cpus < 8 ? cpus : 8;
}

std::size_t process_threads() {
    std::size_t n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (const dirent *e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// Converts @p codes of @p type through the library with the volts @p shift bytes after (before,
// when negative) the codes, in @p store, where the volts are filled with not-a-number first; the
// volts are aligned for doubles, the codes wherever that puts them.
std::string convert_overlapping(unsigned type, const std::vector<unsigned char> &codes, const std::vector<double> &want,
                                long shift, std::vector<double> &store) {
    const std::size_t n = codes.size() / kCodeBytes[type];
    const std::size_t lead = (shift > 0 ? static_cast<std::size_t>(shift) : 0) + 64;
    const std::size_t span = lead + n * 8 + codes.size() + static_cast<std::size_t>(std::labs(shift)) + 64;
    if (store.size() < span / 8 + 1) store.resize(span / 8 + 1);
    double *volts = store.data() + lead / 8 + 1;
    std::fill(volts, volts + n, kNaN);
    unsigned char *raw = reinterpret_cast<unsigned char *>(volts) - shift;
    std::memcpy(raw, codes.data(), codes.size());
    if (vqscopeM_convert_code_to_volt(0, 0, raw, type, 1, 1, static_cast<uint32_t>(n), 0.0123456789, -0.37, 1e-9,
                                      0.0, volts) != 0)
        return "the conversion failed";
    return first_difference(volts, want);
}

void check_every_overlap(std::size_t n) {
    std::vector<double> store;
    for (unsigned type = 0; type < 4; ++type) {
        const std::size_t s = kCodeBytes[type];
        const std::vector<unsigned char> codes = codes_of(type, n, 99 + type);
        const std::vector<double> want = reference_volts(type, codes.data(), n, 0.0123456789, -0.37);
        const long whole = static_cast<long>(n * s);
        // In place; results a little and far after and before the codes (odd distances leave
        // the codes unaligned); apart on either side.
        const long shifts[] = {0, 1, 8, 24, 8 * (whole / 16) + 3, whole + 5, -1, -8, -64, -8 * (whole / 8) - 5,
                               -8 * static_cast<long>(n) - 8};
        for (long shift : shifts) {
            ASSERT_EQ(convert_overlapping(type, codes, want, shift, store), "")
                << "type " << type << ", " << n << " points, results " << shift << " bytes from the codes";
        }
    }
}

TEST(ConvertLibrary, EveryOverlapOfCodesAndVoltsIsExact) {
    for (std::size_t n : {std::size_t{1}, std::size_t{5000}}) check_every_overlap(n);
}

// Loads @p held into simulated channel 8 with x increment @p dx; the serial time axis of it.
std::vector<double> load_for_read(const std::vector<double> &held, double dx) {
    const std::size_t n = held.size();
    if (vqscopeM_load_waveform(0, 8, held.data(), 1, static_cast<uint32_t>(n), 1, 4, dx, 0.0, 1.0, 0.0) != 0)
        return {};
    std::vector<double> want = reference_running(n - 1, 0.0, dx);
    want.insert(want.begin(), 0.0);
    return want;
}

// Reads channel 8 as load_for_read left it into @p volts and @p times, refilled with sentinels
// first; empty when both come back bit for bit and nothing else was written.
std::string read_back(const std::vector<double> &held, const std::vector<double> &want, Guarded &volts,
                      Guarded &times) {
    if (want.size() != held.size()) return "the load failed";
    volts.refill();
    times.refill();
    if (vqscopeM_read_waveform(0, 8, volts.data(), times.data(), 4) != 0) return "the read failed";
    if (std::string wrong = first_difference(times.data(), want); !wrong.empty()) return "times " + wrong;
    if (std::string wrong = first_difference(volts.data(), held); !wrong.empty()) return "volts " + wrong;
    if (!times.guards_intact() || !volts.guards_intact()) return "wrote outside the arrays";
    return {};
}

std::vector<double> held_volts(std::size_t n) {
    std::vector<double> held(n);
    for (std::size_t i = 0; i < n; ++i) held[i] = std::sin(static_cast<double>(i % 3000)) * 1e-3 + static_cast<double>(i);
    return held;
}

TEST_F(SimTest, ReadGivesTheRunningSumAndTheHeldVoltsBitForBit) {
    open();
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1025}, std::size_t{70001}}) {
        const std::vector<double> held = held_volts(n);
        // Volts and times at different offsets from a cache line, so their blocks do not line up.
        Guarded volts[] = {{n, 7}, {n, 6}}, times[] = {{n, 0}, {n, 1}};
        for (double dx : increments()) {
            const std::vector<double> want = load_for_read(held, dx);
            for (std::size_t to : {std::size_t{0}, std::size_t{1}})
                ASSERT_EQ(read_back(held, want, volts[to], times[to]), "") << "dx " << dx << ", " << n << " points, +" << to;
        }
    }
}

// Arrays that overlap each other or the held record give what the copy and then the sum give.
TEST_F(SimTest, ReadIntoOverlappingArraysGivesTheCopyThenTheSum) {
    open();
    for (std::size_t n : {std::size_t{5}, std::size_t{3000}, (std::size_t{1} << 20) + 77}) {
        const std::vector<double> held = held_volts(n);
        ASSERT_EQ(vqscopeM_load_waveform(0, 8, held.data(), 1, static_cast<uint32_t>(n), 1, 4, 0.1, 0.0, 1.0, 0.0), 0);
        std::vector<double> sum = reference_running(n - 1, 0.0, 0.1);
        sum.insert(sum.begin(), 0.0);
        // Volts and times in one array: the times are written last.
        std::vector<double> both(n + 3);
        ASSERT_EQ(vqscopeM_read_waveform(0, 8, both.data(), both.data(), 4), 0);
        EXPECT_EQ(first_difference(both.data(), sum), "") << n << " points, one array";
        // Times three points into the volts: the volts below them, then the times.
        ASSERT_EQ(vqscopeM_read_waveform(0, 8, both.data(), both.data() + 3, 4), 0);
        EXPECT_EQ(first_difference(both.data(), std::vector<double>(held.begin(), held.begin() + 3)), "") << n;
        EXPECT_EQ(first_difference(both.data() + 3, sum), "") << n << " points, times inside the volts";
        // Times only, and volts only.
        std::vector<double> times(n, -1.0), volts(n, -1.0);
        ASSERT_EQ(vqscopeM_read_waveform(0, 8, nullptr, times.data(), 4), 0);
        EXPECT_EQ(first_difference(times.data(), sum), "") << n;
        ASSERT_EQ(vqscopeM_read_waveform(0, 8, volts.data(), nullptr, 4), 0);
        EXPECT_EQ(first_difference(volts.data(), held), "") << n;
    }
}

// The records large enough for the pool, at the least size that reaches it: the tests that
// WorkerPool.EveryThreadCountGivesTheSameBits runs again for each thread count. (The cuts
// themselves are tested with small plans above.)
class PooledRecords : public SimTest {};

TEST_F(PooledRecords, EveryOverlapOfCodesAndVoltsIsExact) {
    check_every_overlap((std::size_t{1} << 20) + 333);
    // In a process of its own, sized by the setting, the pool has its threads and nothing else does.
    if (std::getenv("VQSCOPE_THREADS") != nullptr) {
        EXPECT_EQ(process_threads(), expected_pool_threads());
    }
}

TEST_F(PooledRecords, ReadGivesTheRunningSumAndTheHeldVoltsBitForBit) {
    open();
    // Nine tasks of 128 blocks, the last of one block and 77 points.
    const std::size_t n = (std::size_t{1} << 20) + 77;
    const std::vector<double> held = held_volts(n);
    Guarded volts[] = {{n, 7}, {n, 0}}, times[] = {{n, 0}, {n, 3}};
    for (double dx : {1e-9, 0.1, 1.375 * kUnit, -2.5e-10, 1e-310, 1e300, kNaN}) {
        const std::vector<double> want = load_for_read(held, dx);
        for (std::size_t to : {std::size_t{0}, std::size_t{1}})
            ASSERT_EQ(read_back(held, want, volts[to], times[to]), "") << "dx " << dx << ", pair " << to;
    }
}

// ---- the pool ----

int run_self(const std::string &filter, const char *threads) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "VQSCOPE_THREADS=", 16) != 0 && std::strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    if (threads != nullptr) env.push_back(std::string("VQSCOPE_THREADS=") + threads);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", flag = "--gtest_filter=" + filter;
    char *argv[] = {self.data(), flag.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WorkerPool, EveryThreadCountGivesTheSameBits) {
    // Unset, one (no pool), several, more than the machine, and settings that are not valid.
    const char *settings[] = {nullptr, "1", "2", "3", "4", "7", "16", "0", "many", "257"};
    for (const char *threads : settings) {
        EXPECT_EQ(run_self("PooledRecords.*", threads), 0)
            << "VQSCOPE_THREADS=" << (threads ? threads : "(unset)");
    }
}

TEST(WorkerPool, AChildOfForkStartsItsOwnPoolAndTheParentKeepsItsOwn) {
    const std::size_t n = (std::size_t{1} << 20) + 5;
    std::vector<int16_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) codes[i] = static_cast<int16_t>(i * 7919);
    std::vector<unsigned char> raw(n * 2);
    std::memcpy(raw.data(), codes.data(), raw.size());
    const std::vector<double> want = reference_volts(1, raw.data(), n, 0.5, -0.25);
    const auto convert_ok = [&] {
        std::vector<double> volts(n);
        return vqscopeM_convert_code_to_volt(0, 0, raw.data(), 1, 1, 1, static_cast<uint32_t>(n), 0.5, -0.25, 1e-9,
                                             0.0, volts.data()) == 0 &&
               first_difference(volts.data(), want).empty();
    };
    ASSERT_TRUE(convert_ok());  // the pool is running now
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) _exit(convert_ok() && convert_ok() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(convert_ok());
}

}  // namespace
