// sim_compute.cpp - measurements computed from a record, for the simulated instrument's computed
// measurement mode.
//
// Definitions (times relative to the trigger point, x_origin + i * x_increment):
// - top and base: the modes of a 256-bin histogram between the minimum and the maximum, the
//   base in the lower half, the top in the upper half, each the mean of the samples in its bin;
//   a half whose mode holds less than 2 % of the samples has no flat level (a sine, a
//   triangle), and the maximum or minimum stands for it; amplitude top - base, thresholds at
//   10, 50 and 90 % of it above the base;
// - edges: a rising edge runs from the last sample at or below the 10 % level to the first at or
//   above the 90 % level after it (falling edges the other way); its 10 % and 90 % times are
//   interpolated between the samples around those levels, its 50 % time at the first crossing
//   of the middle level inside it;
// - period: between the first two rising middle crossings; the cycle period averages every
//   whole cycle from the first to the last rising crossing, over which the cycle mean and RMS
//   are taken too;
// - spectral figures: the fundamental from a least-squares sine fit (amplitude, phase, offset
//   and frequency, started from the cycle frequency), the harmonics 2-10 below half the sample
//   rate from Hann-windowed amplitudes of what the fit leaves, the noise the rest of it.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"
#include "vqscope_core.h"

namespace vqsim {

namespace {

constexpr int kBins = 256;
constexpr double kModeShare = 0.02;  // a mode holding fewer samples is no flat level
constexpr int kHarmonics = 10;
// Powers below this share of the record's variance are beneath the computation's precision and
// count as that share (a 120 dB floor); kFloorPower stands for a record without variance.
constexpr double kFloorShare = 1e-12;
constexpr double kFloorPower = 1e-30;
constexpr int kGateMethod = 1;

struct Stats {
    double min = 0, max = 0, mean = 0, rms = 0, ac_rms = 0;
    std::size_t imin = 0, imax = 0;
};

Stats stats_of(std::span<const double> v) {
    Stats s;
    s.min = s.max = v[0];
    double sum = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] < s.min) s.min = v[i], s.imin = i;
        if (v[i] > s.max) s.max = v[i], s.imax = i;
        sum += v[i];
    }
    const double n = static_cast<double>(v.size());
    s.mean = sum / n;
    double squares = 0.0, deviations = 0.0;
    for (double x : v) {
        squares += x * x;
        deviations += (x - s.mean) * (x - s.mean);
    }
    s.rms = std::sqrt(squares / n);
    s.ac_rms = std::sqrt(deviations / n);
    return s;
}

struct Levels {
    double top = 0, base = 0, low = 0, mid = 0, high = 0;
};

Levels levels_of(std::span<const double> v, const Stats &s) {
    Levels l;
    if (!(s.max > s.min)) {
        l.top = l.base = s.min;
    } else {
        const double width = (s.max - s.min) / kBins;
        std::vector<uint32_t> count(kBins, 0);
        std::vector<double> sum(kBins, 0.0);
        for (double x : v) {
            int b = static_cast<int>((x - s.min) / width);
            b = std::clamp(b, 0, kBins - 1);
            ++count[b];
            sum[b] += x;
        }
        auto mode = [&](int from, int to) {
            int best = from;
            for (int b = from; b < to; ++b)
                if (count[b] > count[best]) best = b;
            return best;
        };
        const int lo = mode(0, kBins / 2), hi = mode(kBins / 2, kBins);
        const double least = kModeShare * static_cast<double>(v.size());
        l.base = count[lo] >= least ? sum[lo] / count[lo] : s.min;
        l.top = count[hi] >= least ? sum[hi] / count[hi] : s.max;
    }
    const double a = l.top - l.base;
    l.low = l.base + 0.1 * a;
    l.mid = l.base + 0.5 * a;
    l.high = l.base + 0.9 * a;
    return l;
}

struct Edge {
    double t10, t50, t90;  // times of the 10, 50 and 90 % crossings (falling: t10 is the 90 % one)
};

struct Edges {
    std::vector<Edge> rising, falling;
};

double cross(std::span<const double> v, std::size_t i, double level, double t0, double dt) {
    const double a = v[i], b = v[i + 1];
    const double f = b != a ? (level - a) / (b - a) : 0.0;
    return t0 + (static_cast<double>(i) + f) * dt;
}

Edges edges_of(std::span<const double> v, const Levels &l, double t0, double dt) {
    Edges e;
    if (!(l.high > l.low)) return e;
    enum { kUnknown, kLow, kHigh } state = kUnknown;
    std::size_t last = 0;  // last sample at or beyond the level of the present state
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] <= l.low) {
            if (state == kHigh) {
                std::size_t m = last;
                while (!(v[m] > l.mid && v[m + 1] <= l.mid)) ++m;
                e.falling.push_back({cross(v, last, l.high, t0, dt), cross(v, m, l.mid, t0, dt),
                                     cross(v, i - 1, l.low, t0, dt)});
            }
            state = kLow;
            last = i;
        } else if (v[i] >= l.high) {
            if (state == kLow) {
                std::size_t m = last;
                while (!(v[m] < l.mid && v[m + 1] >= l.mid)) ++m;
                e.rising.push_back({cross(v, last, l.low, t0, dt), cross(v, m, l.mid, t0, dt),
                                    cross(v, i - 1, l.high, t0, dt)});
            }
            state = kHigh;
            last = i;
        }
    }
    return e;
}

struct Spectrum {
    double fundamental = 0, harmonics = 0, largest_spur = 0, noise = 0;
    double floor = kFloorPower;
};

// cos and sin of omega * m for m = m0, m0 + 1, ... by rotation, kept on the unit circle.
class Rotor {
public:
    Rotor(double omega, double m0)
        : z_(std::cos(omega * m0), std::sin(omega * m0)), turn_(std::cos(omega), std::sin(omega)) {}
    double c() const { return z_.real(); }
    double s() const { return z_.imag(); }
    void next() {
        z_ *= turn_;
        if ((++steps_ & 1023u) == 0) z_ /= std::abs(z_);
    }

private:
    std::complex<double> z_, turn_;
    unsigned steps_ = 0;
};

// Solves the n x n system @p g x = @p r in place (partial pivoting); false when singular.
template <int N>
bool solve(double (&g)[N][N], double (&r)[N]) {
    for (int k = 0; k < N; ++k) {
        int p = k;
        for (int i = k + 1; i < N; ++i)
            if (std::fabs(g[i][k]) > std::fabs(g[p][k])) p = i;
        if (!(std::fabs(g[p][k]) > 0.0)) return false;
        std::swap(g[k], g[p]);
        std::swap(r[k], r[p]);
        for (int i = k + 1; i < N; ++i) {
            const double f = g[i][k] / g[k][k];
            for (int j = k; j < N; ++j) g[i][j] -= f * g[k][j];
            r[i] -= f * r[k];
        }
    }
    for (int k = N - 1; k >= 0; --k) {
        for (int j = k + 1; j < N; ++j) r[k] -= g[k][j] * r[j];
        r[k] /= g[k][k];
    }
    return true;
}

// The sine a cos(omega m) + b sin(omega m) + c nearest the record in least squares, m the sample
// index from the record's middle; with @p refine, omega too (three Gauss-Newton steps from the
// given one, then the three-parameter fit at the omega found).
struct SineFit {
    double a = 0, b = 0, c = 0, omega = 0;
};

bool fit_at(std::span<const double> v, SineFit &f, bool frequency_step) {
    constexpr int kMost = 4;
    const int n = frequency_step ? 4 : 3;
    double g[kMost][kMost] = {}, r[kMost] = {};
    const double centre = (static_cast<double>(v.size()) - 1.0) / 2.0;
    Rotor rot(f.omega, -centre);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double m = static_cast<double>(i) - centre;
        const double x[kMost] = {rot.c(), rot.s(), 1.0, m * (-f.a * rot.s() + f.b * rot.c())};
        for (int j = 0; j < n; ++j) {
            r[j] += x[j] * v[i];
            for (int k = j; k < n; ++k) g[j][k] += x[j] * x[k];
        }
        rot.next();
    }
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < j; ++k) g[j][k] = g[k][j];
    if (frequency_step) {
        if (!solve<4>(g, r)) return false;
        f.omega += r[3];
    } else {
        double g3[3][3], r3[3];
        for (int j = 0; j < 3; ++j) {
            r3[j] = r[j];
            for (int k = 0; k < 3; ++k) g3[j][k] = g[j][k];
        }
        if (!solve<3>(g3, r3)) return false;
        r[0] = r3[0], r[1] = r3[1], r[2] = r3[2];
    }
    f.a = r[0], f.b = r[1], f.c = r[2];
    return std::isfinite(f.omega) && std::isfinite(f.a) && std::isfinite(f.b) && std::isfinite(f.c);
}

bool fit_sine(std::span<const double> v, double omega, SineFit &f) {
    f = {0, 0, 0, omega};
    if (!fit_at(v, f, false)) return false;
    for (int k = 0; k < 3; ++k)
        if (!fit_at(v, f, true)) return false;
    return fit_at(v, f, false);
}

// The fundamental from the sine fit; the harmonics 2-10 below half the sample rate from the
// Hann-windowed amplitudes of what the fit leaves; the noise is the rest of what it leaves.
bool spectrum_of(std::span<const double> v, const Stats &s, double cycles_per_sample, Spectrum &sp) {
    SineFit f;
    if (!fit_sine(v, 2.0 * std::numbers::pi * cycles_per_sample, f)) return false;
    sp.fundamental = (f.a * f.a + f.b * f.b) / 2.0;
    const double centre = (static_cast<double>(v.size()) - 1.0) / 2.0;
    int harmonics = 0;
    while (harmonics + 2 <= kHarmonics && (harmonics + 2) * f.omega < std::numbers::pi) ++harmonics;
    std::vector<Rotor> at;
    for (int h = 0; h < harmonics; ++h) at.emplace_back(-(h + 2) * f.omega, 0.0);
    std::vector<std::complex<double>> acc(harmonics, {0.0, 0.0});
    Rotor fundamental(f.omega, -centre), window(2.0 * std::numbers::pi / static_cast<double>(v.size()), 0.0);
    double wsum = 0.0, residual = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double rest = v[i] - (f.a * fundamental.c() + f.b * fundamental.s() + f.c);
        const double w = 0.5 - 0.5 * window.c();
        residual += rest * rest;
        wsum += w;
        for (int h = 0; h < harmonics; ++h) {
            acc[h] += (w * rest) * std::complex<double>(at[h].c(), at[h].s());
            at[h].next();
        }
        fundamental.next();
        window.next();
    }
    for (int h = 0; h < harmonics; ++h) {
        const double amplitude = wsum > 0.0 ? 2.0 * std::abs(acc[h]) / wsum : 0.0;
        const double p = amplitude * amplitude / 2.0;
        sp.harmonics += p;
        sp.largest_spur = std::max(sp.largest_spur, p);
    }
    sp.noise = std::max(residual / static_cast<double>(v.size()) - sp.harmonics, 0.0);
    sp.floor = std::max(kFloorShare * s.ac_rms * s.ac_rms, kFloorPower);
    return true;
}

double decibels(double ratio) { return 10.0 * std::log10(ratio); }

// The lazily computed parts of one record's measurements.
class Analysis {
public:
    explicit Analysis(const Record &r) : r_(r) {}

    bool value(int code, double *out) {
        const std::span<const double> v = r_.volts;
        if (v.empty()) return false;
        switch (code) {
            case VQSCOPE_MEASUREMENT_NONE: return set(out, 0.0);
            case VQSCOPE_MEASUREMENT_MAX: return set(out, stats().max);
            case VQSCOPE_MEASUREMENT_MIN: return set(out, stats().min);
            case VQSCOPE_MEASUREMENT_PTP: return set(out, stats().max - stats().min);
            case VQSCOPE_MEASUREMENT_AVER: return set(out, stats().mean);
            case VQSCOPE_MEASUREMENT_DC: return set(out, stats().rms);
            case VQSCOPE_MEASUREMENT_AC: return set(out, stats().ac_rms);
            case VQSCOPE_MEASUREMENT_SDEV: return set(out, stats().ac_rms);
            case VQSCOPE_MEASUREMENT_TMAX: return set(out, time_of(stats().imax));
            case VQSCOPE_MEASUREMENT_TMIN: return set(out, time_of(stats().imin));
            case VQSCOPE_MEASUREMENT_HIGH: return set(out, levels().top);
            case VQSCOPE_MEASUREMENT_LOW: return set(out, levels().base);
            case VQSCOPE_MEASUREMENT_AMPL: return set(out, levels().top - levels().base);
            case VQSCOPE_MEASUREMENT_MID: return set(out, (levels().top + levels().base) / 2.0);
            case VQSCOPE_MEASUREMENT_ROV:
            case VQSCOPE_MEASUREMENT_FPR: return overshoot(stats().max - levels().top, out);
            case VQSCOPE_MEASUREMENT_FOV:
            case VQSCOPE_MEASUREMENT_RPR: return overshoot(levels().base - stats().min, out);
            case VQSCOPE_MEASUREMENT_REDG: return set(out, static_cast<double>(edges().rising.size()));
            case VQSCOPE_MEASUREMENT_FEDG: return set(out, static_cast<double>(edges().falling.size()));
            case VQSCOPE_MEASUREMENT_RTIM:
                return !edges().rising.empty() && set(out, edges().rising[0].t90 - edges().rising[0].t10);
            case VQSCOPE_MEASUREMENT_FTIM:
                return !edges().falling.empty() && set(out, edges().falling[0].t90 - edges().falling[0].t10);
            case VQSCOPE_MEASUREMENT_RTCR: return !edges().rising.empty() && set(out, edges().rising[0].t50);
            case VQSCOPE_MEASUREMENT_FTCR: return !edges().falling.empty() && set(out, edges().falling[0].t50);
            case VQSCOPE_MEASUREMENT_PER: return period(out);
            case VQSCOPE_MEASUREMENT_FREQ: {
                double p = 0.0;
                return period(&p) && set(out, 1.0 / p);
            }
            case VQSCOPE_MEASUREMENT_CPER: return cycle_period(out);
            case VQSCOPE_MEASUREMENT_CFR: {
                double p = 0.0;
                return cycle_period(&p) && set(out, 1.0 / p);
            }
            case VQSCOPE_MEASUREMENT_CAV: return cycle_mean(false, out);
            case VQSCOPE_MEASUREMENT_CRMS: return cycle_mean(true, out);
            case VQSCOPE_MEASUREMENT_PWID: return width(true, out);
            case VQSCOPE_MEASUREMENT_NWID: return width(false, out);
            case VQSCOPE_MEASUREMENT_PDUT: return duty(true, out);
            case VQSCOPE_MEASUREMENT_NDUT: return duty(false, out);
            case VQSCOPE_MEASUREMENT_PHAS: return phase(out);
            case VQSCOPE_MEASUREMENT_THD:
                return spectrum() && set(out, decibels(power(spectrum_.harmonics) / power(spectrum_.fundamental)));
            case VQSCOPE_MEASUREMENT_SNR:
                return spectrum() && set(out, decibels(power(spectrum_.fundamental) / power(spectrum_.noise)));
            case VQSCOPE_MEASUREMENT_SNDR: return sndr(out);
            case VQSCOPE_MEASUREMENT_ENOB: {
                double s = 0.0;
                return sndr(&s) && set(out, (s - 1.76) / 6.02);
            }
            case VQSCOPE_MEASUREMENT_SFDR:
                return spectrum() &&
                       set(out, decibels(power(spectrum_.fundamental) / power(spectrum_.largest_spur)));
            default: return false;
        }
    }

private:
    double power(double p) const { return std::max(p, spectrum_.floor); }
    static bool set(double *out, double v) {
        *out = v;
        return true;
    }
    double time_of(std::size_t i) const { return r_.x_origin + static_cast<double>(i) * r_.x_increment; }

    const Stats &stats() {
        if (!have_stats_) stats_ = stats_of(r_.volts), have_stats_ = true;
        return stats_;
    }
    const Levels &levels() {
        if (!have_levels_) levels_ = levels_of(r_.volts, stats()), have_levels_ = true;
        return levels_;
    }
    const Edges &edges() {
        if (!have_edges_) edges_ = edges_of(r_.volts, levels(), r_.x_origin, r_.x_increment), have_edges_ = true;
        return edges_;
    }
    bool overshoot(double excess, double *out) {
        const double a = levels().top - levels().base;
        return a > 0.0 && set(out, 100.0 * excess / a);
    }
    bool period(double *out) {
        const auto &r = edges().rising;
        return r.size() >= 2 && set(out, r[1].t50 - r[0].t50);
    }
    bool cycle_period(double *out) {
        const auto &r = edges().rising;
        return r.size() >= 2 && set(out, (r.back().t50 - r.front().t50) / static_cast<double>(r.size() - 1));
    }
    // Mean or RMS over the samples of the whole cycles.
    bool cycle_mean(bool rms, double *out) {
        const auto &r = edges().rising;
        if (r.size() < 2) return false;
        const double dt = r_.x_increment;
        // The first sample at or after each crossing; a crossing that falls on a sample, give or
        // take rounding, takes that sample at both ends alike, so the window is whole periods.
        constexpr double kOnSample = 1e-6;
        const auto at_or_after = [&](double t) {
            return static_cast<std::size_t>(std::ceil((t - r_.x_origin) / dt - kOnSample));
        };
        const std::size_t first = at_or_after(r.front().t50), last = at_or_after(r.back().t50);
        if (last <= first || last > r_.volts.size()) return false;
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i) sum += rms ? r_.volts[i] * r_.volts[i] : r_.volts[i];
        const double m = sum / static_cast<double>(last - first);
        return set(out, rms ? std::sqrt(m) : m);
    }
    // From the first crossing of one direction to the next crossing of the other.
    bool width(bool positive, double *out) {
        const auto &from = positive ? edges().rising : edges().falling;
        const auto &to = positive ? edges().falling : edges().rising;
        if (from.empty()) return false;
        for (const Edge &e : to)
            if (e.t50 > from[0].t50) return set(out, e.t50 - from[0].t50);
        return false;
    }
    bool duty(bool positive, double *out) {
        double w = 0.0, p = 0.0;
        return width(positive, &w) && period(&p) && set(out, 100.0 * w / p);
    }
    // Phase of the rising middle crossing nearest the trigger point, in degrees (-180 to 180).
    bool phase(double *out) {
        const auto &r = edges().rising;
        double p = 0.0;
        if (!period(&p)) return false;
        const Edge *nearest = &r[0];
        for (const Edge &e : r)
            if (std::fabs(e.t50) < std::fabs(nearest->t50)) nearest = &e;
        double deg = -360.0 * nearest->t50 / p;
        deg -= 360.0 * std::floor((deg + 180.0) / 360.0);
        return set(out, deg);
    }
    bool spectrum() {
        if (!have_spectrum_) {
            double p = 0.0;
            spectrum_ok_ = cycle_period(&p) && r_.x_increment > 0.0 &&
                           spectrum_of(r_.volts, stats(), r_.x_increment / p, spectrum_);
            have_spectrum_ = true;
        }
        return spectrum_ok_;
    }
    bool sndr(double *out) {
        return spectrum() &&
               set(out, decibels(power(spectrum_.fundamental) / power(spectrum_.noise + spectrum_.harmonics)));
    }

    Record r_;
    Stats stats_;
    Levels levels_;
    Edges edges_;
    Spectrum spectrum_;
    bool have_stats_ = false, have_levels_ = false, have_edges_ = false, have_spectrum_ = false;
    bool spectrum_ok_ = false;
};

// The channel's record, with the measurement gate applied (the gate's points, when the gate
// method is selected) when @p gated.
bool record_of(int channel, Record *out, bool gated = true) {
    if (!has_record(channel)) return false;
    const auto &c = vqscopesim_channel_preamble[channel];
    const double *held = vqscopesim_waveforms[channel];
    if (held == nullptr || c.points == 0 || (c.kind & 0xff) == 0) return false;
    std::size_t first = 0, last = c.points;
    const auto &m = vqscopesim_measurements;
    if (gated && m.method == kGateMethod) {
        first = std::min<std::size_t>(m.gate_start_point, c.points);
        last = std::min<std::size_t>(m.gate_stop_point, c.points);
        if (last <= first) return false;
    }
    out->volts = std::span<const double>(held + first, last - first);
    out->x_increment = c.x_increment;
    out->x_origin = c.x_origin + static_cast<double>(first) * c.x_increment;
    return true;
}

}  // namespace

void measure_all(const Record &record, Measured &out) {
    Analysis a(record);
    for (int code = 0; code < 40; ++code) {
        const bool ok = a.value(code, &out.value[code]);
        if (!ok) out.value[code] = kNoResult;
        out.status[code] = ok ? 0 : kNoResultStatus;
    }
}

bool measure_one(const Record &record, int code, double *value) {
    Analysis a(record);
    if (a.value(code, value)) return true;
    *value = kNoResult;
    return false;
}

uint16_t result(int channel, int code, double *value) {
    const double cell = vqscopesim_channel_measurements[channel][code];
    const bool written = std::signbit(cell) || cell != 0.0;
    if (!signals().computed || written) {
        *value = cell;
        return 0;
    }
    acquire_if_stale();
    Record r;
    if (!record_of(channel, &r)) {
        *value = cell;
        return 0;
    }
    return measure_one(r, code, value) ? 0 : kNoResultStatus;
}

bool mask_test(int calc_index, MaskVerdict &out) {
    if (!signals().computed || !is_calc(calc_index)) return false;
    const vqscopesim_calc_record &c = calc(calc_index);
    acquire_if_stale();
    Record source, lower, upper;
    if (!record_of(c.source1, &source, false) || !record_of(c.mask_lower_reference, &lower, false) ||
        !record_of(c.mask_upper_reference, &upper, false))
        return false;
    const double shift = vqscopesim_limit.mask_vertical_offset;
    const std::size_t n = std::min({source.volts.size(), lower.volts.size(), upper.volts.size()});
    out = {};
    for (std::size_t i = 0; i < n; ++i) {
        ++out.tested;
        const double v = source.volts[i];
        if (v < lower.volts[i] + shift || v > upper.volts[i] + shift) ++out.failures;
    }
    return true;
}

}  // namespace vqsim
