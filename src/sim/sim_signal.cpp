// sim_signal.cpp - test signals on the simulated inputs and the acquisitions that sample them,
// and the extension functions that set them.
//
// An acquisition samples each enabled input that has a signal at the current timebase. The
// trigger fixes the time axis: the trigger point is time 0, the first sample lies on the sample
// grid nearest the horizontal offset before it, and every signal is delayed by the same time so
// that the trigger source crosses its level on the slope asked exactly at the trigger point.
// Repeated acquisitions therefore line up, as on a triggered card; only the noise differs.
#include "sim/sim_signal.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/session.hpp"
#include "data/buffer.hpp"
#include "sim/sim_internal.hpp"
#include "vqscope_simulation.h"
#include "vqscope_types.h"

namespace vqsim {

namespace {

constexpr int kDcCoupling = 1;          // every other coupling code is AC
constexpr int kFirstInputSource = 10;   // trigger sources 10-13 are INP1-INP4
constexpr int kNegativeSlope = 1;       // every other slope code is positive
constexpr int kAcquiredKind = 1;        // preamble kind of an acquired record
constexpr int kAcquiredAttribute = 1;
constexpr double kPulseDuty = 0.1;
constexpr double kMaxAmplitude = 1000.0, kMaxOffset = 1000.0;
constexpr double kMinFrequency = 1e-3, kMaxFrequency = 1e11;
constexpr double kMaxNoise = 100.0;

SignalState g_signals;

double fraction(double cycles) { return cycles - std::floor(cycles); }

// Mean of a unit waveform over one period: what AC coupling takes away.
double unit_mean(Shape shape) {
    return shape == Shape::kPulse ? kPulseDuty - (1.0 - kPulseDuty) : 0.0;
}

// ---- the noise generator: splitmix64, the same sequence on every platform --------------------

uint64_t next_bits(uint64_t &state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
// Uniform in (0, 1].
double next_unit(uint64_t &state) { return static_cast<double>((next_bits(state) >> 11) + 1) * 0x1p-53; }
// Standard normal (Box-Muller).
double next_normal(uint64_t &state) {
    const double r = std::sqrt(-2.0 * std::log(next_unit(state)));
    return r * std::cos(2.0 * std::numbers::pi * next_unit(state));
}

// ---- the trigger -----------------------------------------------------------------------------

// Phase (cycles, 0-1) at which the unit waveform of @p shape crosses @p y on the slope asked;
// false when it never does (the level outside the signal, or no periodic signal).
bool crossing_phase(Shape shape, double y, bool rising, double *phase) {
    if (!(y > -1.0 && y < 1.0)) return false;
    double p = 0.0;
    switch (shape) {
        case Shape::kSine:
            p = rising ? std::asin(y) / (2.0 * std::numbers::pi) : 0.5 - std::asin(y) / (2.0 * std::numbers::pi);
            break;
        case Shape::kTriangle:
            p = rising ? y / 4.0 : (2.0 - y) / 4.0;
            break;
        case Shape::kSquare:
            p = rising ? 0.0 : 0.5;
            break;
        case Shape::kPulse:
            p = rising ? 0.0 : kPulseDuty;
            break;
        default:
            return false;
    }
    *phase = fraction(p);
    return true;
}

// Volts the input's front end passes for a signal of unit value w: DC keeps the offset, AC
// takes the signal's mean away.
struct FrontEnd {
    double centre, half;
};
FrontEnd front_end(int input) {
    const Signal &s = g_signals.input[input];
    const double half = s.amplitude / 2.0;
    if (vqscopesim_input_channel[input].coupling == kDcCoupling) return {s.offset, half};
    return {-half * unit_mean(s.shape), half};
}

// Time (seconds) by which every signal is delayed so that the trigger source crosses its
// level at time 0; 0 when the source is no input with a periodic signal crossing that level.
double trigger_delay() {
    const auto &t = vqscopesim_trigger_state;
    const int input = t.source - kFirstInputSource;
    if (!has_input(input)) return 0.0;
    const Signal &s = g_signals.input[input];
    if (s.shape == Shape::kNone || s.shape == Shape::kNoise || s.amplitude <= 0.0) return 0.0;
    const FrontEnd fe = front_end(input);
    double phase = 0.0;
    if (!crossing_phase(s.shape, (t.input_level[input] - fe.centre) / fe.half, t.slope != kNegativeSlope, &phase))
        return 0.0;
    return phase / s.frequency;
}

// ---- sampling ----------------------------------------------------------------------------------

struct Grid {
    uint32_t points;
    double interval;
    double first;  // index of the first sample on the trigger's grid (sample k at (first + k) * dt)
};
Grid grid() {
    const auto &h = vqscopesim_horizontal_state;
    const double dt = h.interval;
    double first = std::isfinite(dt) && dt > 0.0 ? std::round(-h.offset_time / dt) : 0.0;
    if (!std::isfinite(first)) first = 0.0;
    return {h.points, dt, first};
}

void sample(int input, const Grid &g, double delay, double *out) {
    const Signal &s = g_signals.input[input];
    const FrontEnd fe = front_end(input);
    const auto &c = vqscopesim_channel_preamble[input];
    const double low = c.offset - c.range / 2.0, high = c.offset + c.range / 2.0;
    const double rms = g_signals.noise_rms;
    uint64_t &state = g_signals.noise_state;
    const double cycles_per_sample = s.frequency * g.interval;
    const double start = s.frequency * delay;
    for (uint32_t k = 0; k < g.points; ++k) {
        double w = 0.0;
        if (s.shape == Shape::kNoise)
            w = 2.0 * next_unit(state) - 1.0;
        else
            w = unit_wave(s.shape, start + (g.first + static_cast<double>(k)) * cycles_per_sample);
        double v = fe.centre + fe.half * w;
        if (rms > 0.0) v += rms * next_normal(state);
        // Clipped by the input's range around its offset, as the converter saturates.
        out[k] = v < low ? low : (v > high ? high : v);
    }
}

void put_record(int input, const Grid &g) {
    // The channel's own buffer is reused when it holds as many points; a failed allocation
    // leaves the channel's previous record as it was.
    double *held = vqscopesim_waveforms[input];
    auto &c = vqscopesim_channel_preamble[input];
    double *target = held;
    if (g.points == 0) {
        target = nullptr;
    } else if (held == nullptr || c.points != g.points) {
        target = static_cast<double *>(vq::allocate_buffer(uint64_t{g.points} * sizeof(double)));
        if (target == nullptr) return;
    }
    if (target != nullptr) sample(input, g, trigger_delay(), target);
    if (held != target) vq::release_buffer(held);
    vqscopesim_waveforms[input] = target;
    c.kind = kAcquiredKind;
    c.points = g.points;
    c.attribute = kAcquiredAttribute;
    c.x_increment = g.interval;
    c.x_origin = g.first * g.interval;
}

// ---- what shaped the last acquisition -------------------------------------------------------

struct Digest {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T &value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
};

uint64_t settings_digest() {
    Digest d;
    for (int i = 0; i < 4; ++i) {
        const Signal &s = g_signals.input[i];
        d.add(static_cast<int>(s.shape));
        d.add(s.amplitude);
        d.add(s.frequency);
        d.add(s.offset);
        const auto &c = vqscopesim_channel_preamble[i];
        d.add(c.enabled);
        d.add(c.range);
        d.add(c.offset);
        d.add(vqscopesim_input_channel[i].coupling);
        d.add(vqscopesim_trigger_state.input_level[i]);
    }
    d.add(g_signals.noise_rms);
    d.add(g_signals.noise_seed);
    const auto &h = vqscopesim_horizontal_state;
    d.add(h.points);
    d.add(h.interval);
    d.add(h.offset_time);
    d.add(vqscopesim_trigger_state.source);
    d.add(vqscopesim_trigger_state.slope);
    d.add(vqscopesim_input_channels);
    return d.h;
}

bool finite_in(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

SignalState &signals() { return g_signals; }

void reset_signals() { g_signals = SignalState{}; }

bool any_signal() {
    for (const Signal &s : g_signals.input)
        if (s.shape != Shape::kNone) return true;
    return false;
}

double unit_wave(Shape shape, double cycles) {
    const double p = fraction(cycles);
    switch (shape) {
        case Shape::kSine: return std::sin(2.0 * std::numbers::pi * p);
        case Shape::kSquare: return p < 0.5 ? 1.0 : -1.0;
        case Shape::kTriangle: return p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0);
        case Shape::kPulse: return p < kPulseDuty ? 1.0 : -1.0;
        default: return 0.0;
    }
}

void acquire() {
    if (!any_signal()) return;
    const Grid g = grid();
    for (int i = 0; i < 4; ++i) {
        if (!has_input(i) || g_signals.input[i].shape == Shape::kNone) continue;
        if (vqscopesim_channel_preamble[i].enabled == 0) continue;
        put_record(i, g);
    }
    g_signals.shaped = settings_digest();
    g_signals.acquired = true;
    g_signals.read_since = 0;
}

void acquire_if_stale(int read_channel) {
    if (!any_signal()) return;
    const unsigned bit = has_record(read_channel) ? 1u << read_channel : 0u;
    const bool running = vqscopesim_acquisition_state.continuous != 0;
    if (!g_signals.acquired || g_signals.shaped != settings_digest() || (running && (g_signals.read_since & bit)))
        acquire();
    g_signals.read_since |= bit;
}

namespace {

// The extension functions: simulated handles only, and each value inside its range.
bool sim_handle(int handle) { return static_cast<uint32_t>(handle) < 32u; }

}  // namespace

}  // namespace vqsim

extern "C" {

// ---- twins of the acquisition starts: each takes a new acquisition of the signals ----------

VQSCOPE_API int vqscopesim_initiate(void) {
    vqsim::acquire();
    return 0;
}

VQSCOPE_API int vqscopesim_soft_trigger(void) {
    vqsim::acquire();
    return 0;
}

VQSCOPE_API int vqscopesim_capture_waveform(int /*limit*/) {
    vqsim::acquire();
    return 0;
}

// ---- extensions ------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_sim_signal(int handle, int channel, int shape, double amplitude, double frequency,
                                    double offset) {
    if (!vqsim::sim_handle(handle)) return VQSCOPE_ERROR_OUT_OF_RANGE;
    const vq::Hold hold(handle);
    if (!vqsim::has_input(channel) || shape < 0 || shape >= vqsim::kShapes ||
        !vqsim::finite_in(amplitude, 0.0, vqsim::kMaxAmplitude) ||
        !vqsim::finite_in(frequency, vqsim::kMinFrequency, vqsim::kMaxFrequency) ||
        !vqsim::finite_in(offset, -vqsim::kMaxOffset, vqsim::kMaxOffset))
        return VQSCOPE_ERROR_OUT_OF_RANGE;
    vqsim::Signal &s = vqsim::signals().input[channel];
    s.shape = static_cast<vqsim::Shape>(shape);
    s.amplitude = amplitude;
    s.frequency = frequency;
    s.offset = offset;
    return VQSCOPE_SUCCESS;
}

VQSCOPE_API int vqscopeM_sim_noise(int handle, double volts_rms, unsigned seed) {
    if (!vqsim::sim_handle(handle)) return VQSCOPE_ERROR_OUT_OF_RANGE;
    const vq::Hold hold(handle);
    if (!vqsim::finite_in(volts_rms, 0.0, vqsim::kMaxNoise)) return VQSCOPE_ERROR_OUT_OF_RANGE;
    vqsim::SignalState &s = vqsim::signals();
    s.noise_rms = volts_rms;
    s.noise_seed = seed;
    s.noise_state = seed;
    s.acquired = false;  // the same seed again starts the sequence again
    return VQSCOPE_SUCCESS;
}

VQSCOPE_API int vqscopeM_sim_measurements(int handle, int computed) {
    if (!vqsim::sim_handle(handle)) return VQSCOPE_ERROR_OUT_OF_RANGE;
    const vq::Hold hold(handle);
    if (computed != 0 && computed != 1) return VQSCOPE_ERROR_OUT_OF_RANGE;
    vqsim::signals().computed = computed == 1;
    return VQSCOPE_SUCCESS;
}

VQSCOPE_API int vqscopeM_sim_measurements_query(int handle, int *computed) {
    if (!vqsim::sim_handle(handle) || computed == nullptr) return VQSCOPE_ERROR_OUT_OF_RANGE;
    const vq::Hold hold(handle);
    *computed = vqsim::signals().computed ? VQSCOPE_SIM_MEASUREMENTS_COMPUTED : VQSCOPE_SIM_MEASUREMENTS_TABLE;
    return VQSCOPE_SUCCESS;
}

}  // extern "C"
