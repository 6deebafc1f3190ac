// sample_rates.cpp - stepping along the model's sample-rate ladder, the timebase step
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

namespace {

using Ladder = std::span<const vqscope_sample_rate_entry>;

constexpr int kPeakDetect = 3;
constexpr int kHighResolution = 4;
constexpr int kEquivalentTime = 16;

// Peak detect and high resolution are stepped at ten times the reported rate.
double rate_scale(int type) { return (type == kPeakDetect || type == kHighResolution) ? 10.0 : 1.0; }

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
    vq::Instrument ins(handle, current, next);  // its lock covers every step
    if (ins.simulated()) return ins.twin(vqscopesim_horizontal_next_sample_rate, current, step, next);
    int type = 0;
    int status = ins.step([&] { return vqscopeM_single_acquisition_type_query(handle, &type); });
    if (status < 0) return status;
    const double rate = *current;  // read before anything is written: the two may alias
    const Ladder ladder = ins.profile().rates.ladder;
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
    vq::Instrument ins(handle, virtual_points, flags);
    if (int refused = ins.refusal()) return refused;  // the series' start is read before any step
    if (*virtual_points == 0) *virtual_points = requested;  // a new series starts from the request
    // A simulated instrument never interleaves, so its step has no interleave flag to add.
    if (ins.simulated())
        return ins.twin(vqscopesim_horizontal_range_increment, direction, requested, virtual_points, flags);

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
    if (!ins.profile().features.may_interleave) return 0;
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
    const vq::SampleRates &rates = ins.profile().rates;
    // A failed channel read (negative) counts as interleaving possible.
    return vqscopeM_may_interleave(handle) != 0 ? rates.max_interleaved : rates.max_real;
}

VQSCOPE_API int vqscopeM_interleaving(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_interleaving, state);
    const int may = ins.step([&] { return vqscopeM_may_interleave(handle); });
    if (may < 0) return may;
    if (may == 0) return ins.put(state, 0);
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
