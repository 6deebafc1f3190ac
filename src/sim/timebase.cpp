// timebase.cpp - the simulated timebase: the ladder snap and the point-count and record-time
// setters that keep `points` times `interval` on the ladder.
#include <cmath>

#include "sim/sim_internal.hpp"

namespace vqsim {

namespace {

double snap_unscaled(double wanted) {
    const auto &ladder = vqscopesim_sample_rates;
    std::size_t i = 0;
    for (; ladder[i].marker != -1; ++i) {
        double mean = (ladder[i].rate + ladder[i + 1].rate) / 2.0;
        if (wanted < mean) return ladder[i].rate;  // a midpoint goes to the higher entry
    }
    // Only a rate at or above the last midpoint, or NaN, gets here.
    return wanted >= ladder[i - 1].rate ? ladder[i].rate : 2e9;
}

bool scaled() {
    int type = vqscopesim_acquisition_state.type;
    return type == 3 || type == 4;
}

}  // namespace

double snap_rate(double wanted) {
    if (!scaled()) return snap_unscaled(wanted);
    return snap_unscaled(wanted * 10.0) / 10.0;
}

}  // namespace vqsim

extern "C" {

VQSCOPE_API int vqscopesim_single_horizontal_points(uint32_t points) {
    auto &h = vqscopesim_horizontal_state;
    double n = static_cast<double>(points);
    double rate = vqsim::snap_rate(n / (h.interval * n));
    h.points = points;
    h.interval = (n / rate) / n;
    return 0;
}

// The point count is rate times time rounded to double before truncation, so the reset's
// 2 microseconds at 500e6 samples per second give 1000 points (not 999).
VQSCOPE_API int vqscopesim_single_horizontal_time(double time) {
    auto &h = vqscopesim_horizontal_state;
    double rate = vqsim::snap_rate(static_cast<double>(h.points) / time);
    volatile double product = rate * time;  // keep it a double, not a wider intermediate
    double truncated = std::trunc(product);
    // Low 32 bits of the truncated count; a count no 64-bit integer holds becomes 0.
    uint32_t p = 0;
    if (std::fabs(truncated) < 9.2233720368547758e18)
        p = static_cast<uint32_t>(static_cast<int64_t>(truncated));
    h.points = p;
    h.interval = time / static_cast<double>(p);
    return 0;
}

VQSCOPE_API int vqscopesim_single_horizontal_offset_time(double offset) {
    vqscopesim_horizontal_state.offset_time = offset;
    return 0;
}

VQSCOPE_API int vqscopesim_channel_enable(int channel, int state) {
    // Records exist for 0-11 only; any other index is refused rather than written past the end.
    if (!vqsim::has_record(channel)) return vqsim::kRefused;
    vqscopesim_channel_preamble[channel].enabled = state;
    return 0;
}

}  // extern "C"
