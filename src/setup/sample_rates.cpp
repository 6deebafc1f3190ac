// sample_rates.cpp - the per-model sample-rate ladders, stepping along them, the timebase step
// with its virtual record length, and the interleaving rules.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

static_assert(sizeof(vqscope_sample_rate_entry) == 12, "entries are packed: class, then rate");
static_assert(offsetof(vqscope_sample_rate_entry, rate) == 4, "the rate follows the class directly");

extern "C" {

// Class 0: real time without interleaving; 1: interleaved real time; 2: above the real-time
// maximum; 3: the top rate of a ladder that has a class-1 entry.
const vqscope_sample_rate_entry vq7310_sample_rates[22] = {
    {0, 50000}, {0, 100000}, {0, 200000}, {0, 500000}, {0, 1e6}, {0, 2e6},  {0, 5e6},   {0, 1e7},
    {0, 2e7},   {0, 5e7},    {0, 1e8},    {0, 2e8},    {0, 5e8}, {0, 1e9},  {0, 2e9},   {1, 4e9},
    {2, 8e9},   {2, 2e10},   {2, 4e10},   {2, 1e11},   {2, 2e11}, {3, 4e11}};

const vqscope_sample_rate_entry vq7320_sample_rates[31] = {
    {0, 10},     {0, 25},     {0, 50},     {0, 100},   {0, 250},   {0, 500},   {0, 1000},  {0, 2500},
    {0, 5000},   {0, 10000},  {0, 25000},  {0, 50000}, {0, 100000}, {0, 250000}, {0, 500000}, {0, 1e6},
    {0, 2.5e6},  {0, 5e6},    {0, 1e7},    {0, 2.5e7}, {0, 5e7},   {0, 1e8},   {0, 2.5e8}, {0, 5e8},
    {0, 1e9},    {2, 2.5e9},  {2, 5e9},    {2, 1e10},  {2, 2.5e10}, {2, 5e10},  {2, 1e11}};

const vqscope_sample_rate_entry vq5820_sample_rates[34] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 2.5e8}, {0, 4e8}, {0, 5e8},
    {1, 1e9}, {2, 2e9}, {2, 4e9}, {2, 5e9}, {2, 1e10}, {2, 2e10}, {2, 2.5e10}, {2, 4e10},
    {2, 5e10}, {3, 1e11}};

const vqscope_sample_rate_entry vq5830_sample_rates[33] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 2.5e8}, {1, 5e8},
    {2, 1e9}, {2, 2e9}, {2, 2.5e9}, {2, 4e9}, {2, 5e9}, {2, 1e10}, {2, 2e10}, {2, 2.5e10},
    {2, 4e10}, {3, 5e10}};

// No 2.5e8 on this ladder: 4e8 is its real-time maximum.
const vqscope_sample_rate_entry vq5840_sample_rates[31] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 4e8}, {1, 8e8},
    {2, 1.6e9}, {2, 2.4e9}, {2, 4e9}, {2, 8e9}, {2, 1.6e10}, {2, 2e10}, {2, 4e10}, {3, 8e10}};

const vqscope_sample_rate_entry vq5110_sample_rates[22] = {
    {0, 10000}, {0, 20000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 500000}, {0, 1e6},
    {0, 2e6},   {0, 5e6},   {0, 1e7},   {0, 2e7},    {0, 5e7},    {0, 1e8},    {0, 2e8},
    {0, 5e8},   {1, 1e9},   {2, 2e9},   {2, 5e9},    {2, 1e10},   {2, 2e10},   {2, 5e10},
    {3, 1e11}};

}  // extern "C"

namespace {

using Ladder = std::span<const vqscope_sample_rate_entry>;

struct LadderRow {
    uint32_t model;
    Ladder ladder;
};
constexpr LadderRow kLadders[] = {
    {0x12000101, vq7310_sample_rates}, {0x12000102, vq7320_sample_rates},
    {0x12000201, vq5820_sample_rates}, {0x12010201, vq5820_sample_rates},
    {0x12020201, vq5820_sample_rates}, {0x12000202, vq5830_sample_rates},
    {0x12010202, vq5830_sample_rates}, {0x12020202, vq5830_sample_rates},
    {0x12000204, vq5840_sample_rates}, {0x12010204, vq5840_sample_rates},
    {0x12020204, vq5840_sample_rates}, {0x12000401, vq5110_sample_rates}};
constexpr LadderRow kDefaultLadder = {0, vq7310_sample_rates};

// Highest real-time rate with and without interleaving.
struct MaxRateRow {
    uint32_t model;
    double interleaved;
    double plain;
};
constexpr MaxRateRow kMaxRates[] = {
    {0x12000101, 4e9, 2e9},   {0x12000201, 1e9, 5e8},   {0x12010201, 1e9, 5e8},
    {0x12020201, 1e9, 5e8},   {0x12000401, 1e9, 5e8},   {0x12000202, 5e8, 2.5e8},
    {0x12010202, 5e8, 2.5e8}, {0x12020202, 5e8, 2.5e8}, {0x12000204, 8e8, 4e8},
    {0x12010204, 8e8, 4e8},   {0x12020204, 8e8, 4e8}};
constexpr MaxRateRow kDefaultMaxRate = {0, 1e9, 1e9};

// Models that never interleave (the simulated one included).
constexpr auto kNeverInterleave = vq::models(0x12000000, 0x12000102, 0x12010201, 0x12010202, 0x12010204);

constexpr int kPeakDetect = 3;
constexpr int kHighResolution = 4;
constexpr int kEquivalentTime = 16;

// Peak detect and high resolution are stepped at ten times the reported rate.
double rate_scale(int type) { return (type == kPeakDetect || type == kHighResolution) ? 10.0 : 1.0; }

Ladder ladder_for(uint32_t model) { return vq::row_for<LadderRow>(kLadders, model, kDefaultLadder).ladder; }

// Index of the entry whose window holds @p rate: from halfway to the previous entry up to
// halfway to the next one, both ends inclusive, half the first rate and 1.5 times the last at
// the ends. Tried from the bottom, so a rate on a midpoint belongs to the lower entry. Every
// rate on the ladders is a whole number of hertz below 2^53, so each bound is exact in double.
std::optional<std::size_t> window_of(Ladder ladder, double rate) {
    const std::size_t n = ladder.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double v = ladder[i].rate;
        const double lower = i == 0 ? v * 0.5 : ladder[i - 1].rate + (v - ladder[i - 1].rate) * 0.5;
        const double upper = i + 1 == n ? v + (2.0 * v - v) * 0.5 : v + (ladder[i + 1].rate - v) * 0.5;
        if (lower <= rate && rate <= upper) return i;  // false for NaN: outside every window
    }
    return std::nullopt;
}

// Truncates a point count toward zero into 32 bits. A count that is not a number or below 0
// gives 0 and one beyond 32 bits the largest count, where a bare conversion is undefined.
uint32_t to_points(double count) {
    if (!(count >= 0.0)) return 0;
    if (count >= 4294967296.0) return UINT32_MAX;
    return static_cast<uint32_t>(count);
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_horizontal_next_sample_rate(int handle, const double *current, int step, double *next) {
    const vq::Hold hold(handle);  // one lock over every step
    const double rate = *current;  // read before anything is written: the two may alias
    vq::Instrument ins(handle);
    if (ins.simulated()) return vqscopesim_horizontal_next_sample_rate(current, step, next);
    const Ladder ladder = ladder_for(ins.model());
    int type = 0;
    int status = vqscopeM_single_acquisition_type_query(handle, &type);
    if (status < 0) return status;
    const double scale = rate_scale(type);
    const std::optional<std::size_t> at = window_of(ladder, rate * scale);
    if (!at) {
        *next = rate;
        return 1;
    }
    const int64_t target = static_cast<int64_t>(*at) + step;
    // Past either end the rate stays as the caller gave it (not snapped, and not run through
    // the scaling, which could change its last bit).
    if (target < 0 || target >= static_cast<int64_t>(ladder.size())) {
        *next = rate;
        return status;
    }
    *next = ladder[static_cast<std::size_t>(target)].rate / scale;
    return status;
}

VQSCOPE_API int vqscopeM_horizontal_range_increment(int handle, int direction, uint32_t requested,
                                                    uint32_t *virtual_points, int *flags) {
    vq::Instrument ins(handle);
    if (*virtual_points == 0) *virtual_points = requested;  // a new series starts from the request
    // A simulated instrument never interleaves, so its step has no interleave flag to add.
    if (ins.simulated()) return vqscopesim_horizontal_range_increment(direction, requested, virtual_points, flags);

    const int step = (direction > 0) - (direction < 0);
    int type = 0;
    int status = vqscopeM_single_acquisition_type_query(handle, &type);
    if (status < 0) return status;
    uint32_t points = 0;
    status = vqscopeM_single_horizontal_points_query(handle, &points);
    if (status < 0) return status;
    double rate = 0.0;
    status = vqscopeM_horizontal_sample_rate_query(handle, &rate);
    if (status < 0) return status;
    double span = 0.0;  // queried for its status only; the span itself is not needed
    status = vqscopeM_single_horizontal_time_query(handle, &span);
    if (status < 0) return status;

    // The caller sees the rate of its virtual record spread over the instrument's record.
    if (type != kEquivalentTime)
        rate *= static_cast<double>(*virtual_points) / static_cast<double>(points);

    double stepped = rate;
    status = vqscopeM_horizontal_next_sample_rate(handle, &rate, step, &stepped);
    if (status < 0) return status;
    double max_rate = vqscopeM_get_max_real_rate(handle);
    int result_flags = 0;

    if (type == kEquivalentTime) {
        if (stepped > max_rate) result_flags = VQSCOPE_RANGE_FLAG_EQUIVALENT;
        status = vqscopeM_single_horizontal_time(handle, static_cast<double>(points) / stepped);
        if (status < 0) return status;
        status = vqscopeM_single_horizontal_points(handle, requested);
        if (status < 0) return status;
        uint32_t captured = 0;
        status = vqscopeM_single_horizontal_points_query(handle, &captured);
        if (status < 0) return status;
        *virtual_points = captured;
    } else {
        max_rate /= rate_scale(type);
        // Real samples the instrument can take at its maximum rate; never fewer than ten.
        const uint32_t real = to_points(max_rate / stepped * static_cast<double>(requested));
        const uint32_t least = real >= 10 ? real : 10;
        const uint32_t virtual_count = to_points(stepped / max_rate * static_cast<double>(least));
        uint32_t captured = virtual_count;
        if (virtual_count > real) {
            captured = real;
            result_flags = VQSCOPE_RANGE_FLAG_VIRTUAL;
        }
        status = vqscopeM_single_horizontal_points(handle, captured);
        if (status < 0) return status;
        status = vqscopeM_single_horizontal_time(handle, static_cast<double>(virtual_count) / stepped);
        if (status < 0) return status;
        *virtual_points = virtual_count;
    }

    if (vqscopeM_may_interleave(handle) != 0 && (stepped > max_rate || std::fabs(max_rate - stepped) < 1.0))
        result_flags |= VQSCOPE_RANGE_FLAG_INTERLEAVED;
    *flags = result_flags;
    return status;
}

VQSCOPE_API int vqscopeM_may_interleave(int handle) {
    vq::Instrument ins(handle);
    if (ins.in(kNeverInterleave)) return 0;
    int inputs = 0, calc = 0, reference = 0;
    int status = vqscopeM_num_of_chan(handle, &inputs, &calc, &reference);
    if (status < 0) return status;
    // Only inputs 1 to 4 form the pairs; a larger reported count would otherwise read calc
    // and reference channels as inputs.
    bool on[4] = {false, false, false, false};
    const int count = inputs < 4 ? inputs : 4;
    for (int channel = 0; channel < count; ++channel) {
        int state = 0;
        status = vqscopeM_channel_query(handle, channel, &state);
        if (status < 0) return status;
        on[channel] = state != 0;
    }
    if (on[0] && on[1]) return 0;
    if (on[2] && on[3]) return 0;
    return 1;
}

VQSCOPE_API double vqscopeM_get_max_real_rate(int handle) {
    vq::Instrument ins(handle);
    const MaxRateRow &row = vq::row_for<MaxRateRow>(kMaxRates, ins.model(), kDefaultMaxRate);
    // A failed channel read (negative) counts as interleaving possible.
    return vqscopeM_may_interleave(handle) != 0 ? row.interleaved : row.plain;
}

VQSCOPE_API int vqscopeM_interleaving(int handle, int *state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vqscopesim_interleaving(state);
    if (vqscopeM_may_interleave(handle) == 0) {
        *state = 0;
        return vq::kOk;
    }
    int type = 0;
    int status = vqscopeM_single_acquisition_type_query(handle, &type);
    if (status < 0) return status;
    double rate = 0.0;
    status = vqscopeM_horizontal_sample_rate_query(handle, &rate);
    if (status < 0) return status;
    *state = rate * rate_scale(type) > vqscopeM_get_max_real_rate(handle) ? 1 : 0;
    return status;
}

}  // extern "C"
