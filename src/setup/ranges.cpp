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

extern "C" {
const double vq7320_ranges[3] = {0.008, 0.008, 50.0};  // step, minimum, maximum
}

namespace {

constexpr double vq7310_vert_range_50[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10};
constexpr double vq7310_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1,
                                           2,      5,     10,   20,  40,   100};
constexpr double vq5800_vert_range_50[] = {0.01, 0.02, 0.04, 0.08, 0.2, 0.4, 1, 2, 5, 10};
constexpr double vq5800_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 1, 2, 5, 10, 25, 50};
constexpr double vq5800hv_vert_range_1M[] = {0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 8, 16, 40, 80, 200, 400};
constexpr double vq5110_vert_range_50[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10};
constexpr double vq5110_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2,
                                           5,      10,    20,   40,  80,   200, 400};

// Where the present range matches no entry, stepping starts here.
constexpr std::size_t kFallbackEntry = 6;
static_assert(std::size(vq7310_vert_range_50) == 10 && std::size(vq7310_vert_range_1M) == 13 &&
              std::size(vq5800_vert_range_50) == 10 && std::size(vq5800_vert_range_1M) == 12 &&
              std::size(vq5800hv_vert_range_1M) == 12 && std::size(vq5110_vert_range_50) == 10 &&
              std::size(vq5110_vert_range_1M) == 15);

// The 50-ohm ladder is used when the impedance reads exactly 50, the other one otherwise.
struct LadderRow {
    uint32_t model;
    std::span<const double> fifty_ohm;
    std::span<const double> high_impedance;
};
constexpr LadderRow kLadders[] = {
    {0x12000201, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12000202, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12000204, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12010201, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12010202, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12010204, vq5800_vert_range_50, vq5800_vert_range_1M},
    {0x12020201, vq5800_vert_range_50, vq5800hv_vert_range_1M},
    {0x12020202, vq5800_vert_range_50, vq5800hv_vert_range_1M},
    {0x12020204, vq5800_vert_range_50, vq5800hv_vert_range_1M},
    {0x12000401, vq5110_vert_range_50, vq5110_vert_range_1M},
};
// 0x12000101 and every model code not listed.
constexpr LadderRow kDefaultLadder = {0, vq7310_vert_range_50, vq7310_vert_range_1M};

constexpr uint32_t kContinuousModel = 0x12000102u;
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
    const double increment = vq7320_ranges[0], minimum = vq7320_ranges[1], maximum = vq7320_ranges[2];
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
    const LadderRow &row = vq::row_for<LadderRow>(kLadders, ins.model(), kDefaultLadder);
    std::span<const double> ladder = impedance == kFiftyOhm ? row.fifty_ohm : row.high_impedance;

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
    if (ins.simulated()) return vqscopesim_input_range_increment(channel, step);
    if (ins.is(kContinuousModel)) return step_continuous(handle, channel, step);
    return step_ladder(ins, channel, step);
}

}  // extern "C"
