// ranges.cpp - stepping an input's full-scale range along the model's ladder of ranges (one
// per input impedance), or in fixed increments on the model with a continuous range. The
// ladders are in volts peak to peak at the instrument input; the instrument is given that
// value times the probe attenuation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/dispatch.hpp"
#include "vqscope_vertical.h"
#include "vqscopesim.h"

namespace {

// Where the present range matches no entry, stepping starts here.
constexpr std::size_t kFallbackEntry = vq::kRangeFallbackEntry;
// The 50-ohm ladder is used when the impedance reads exactly 50, the other one otherwise.
constexpr double kFiftyOhm = 50.0;

// First entry within 10 % of the input-referred range r, from the smallest up.
std::size_t matching_entry(std::span<const double> ladder, double r) {
    for (std::size_t i = 0; i < ladder.size(); ++i)
        if (std::fabs(ladder[i] - r) < r / 10.0) return i;
    return kFallbackEntry;
}

// Entry i moved by step, clamped to the ladder (wide arithmetic: any int step is allowed).
std::size_t stepped_entry(std::span<const double> ladder, std::size_t i, int step) {
    long long j = static_cast<long long>(i) + step;
    long long last = static_cast<long long>(ladder.size()) - 1;
    return static_cast<std::size_t>(std::clamp(j, 0LL, last));
}

// The present range R and attenuation A, queried in this order.
int read_range_and_attenuation(int handle, int channel, double *range, double *attenuation) {
    int status = vqscopeM_single_input_range_query(handle, channel, range);
    if (status < 0) return status;
    return vqscopeM_single_input_attenuation_query(handle, channel, attenuation);
}

int step_continuous(int handle, int channel, int step) {
    double range = 0.0, attenuation = 1.0;
    int status = read_range_and_attenuation(handle, channel, &range, &attenuation);
    if (status < 0) return status;
    const vq::ContinuousRange limits = vq::continuous_range();
    const double increment = limits.step, minimum = limits.minimum, maximum = limits.maximum;
    // The limits hold at the input, where the step is taken, so that a probe attenuation
    // cannot clamp a valid range; only then is the result scaled to the probe tip.
    double at_input = step * increment + range / attenuation;
    if (at_input > maximum)
        at_input = maximum;
    else if (at_input < minimum)
        at_input = minimum;
    return vqscopeM_single_input_range(handle, channel, at_input * attenuation);
}

int step_ladder(const vq::Instrument &ins, int channel, int step) {
    double impedance = 0.0;
    int status = vqscopeM_single_input_impedance_query(ins.handle(), channel, &impedance);
    if (status < 0) return status;
    const vq::Ranges &ranges = ins.profile().ranges;
    std::span<const double> ladder = impedance == kFiftyOhm ? ranges.fifty_ohm : ranges.high_impedance;

    double range = 0.0, attenuation = 1.0;
    status = read_range_and_attenuation(ins.handle(), channel, &range, &attenuation);
    if (status < 0) return status;

    std::size_t j = stepped_entry(ladder, matching_entry(ladder, range / attenuation), step);
    return vqscopeM_single_input_range(ins.handle(), channel, ladder[j] * attenuation);
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_input_range_increment(int handle, int channel, int step) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_input_range_increment, channel, step);
    if (ins.profile().ranges.continuous) return step_continuous(handle, channel, step);
    return step_ladder(ins, channel, step);
}

}  // extern "C"
