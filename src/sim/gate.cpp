// gate.cpp - the gate rule shared by the measurement gate and the calc channels' mask gates:
// whichever setter is used, all six fields are written from the timebase in force.
#include <algorithm>
#include <cmath>

#include "sim/sim_internal.hpp"

namespace vqsim {

namespace {

struct Timebase {
    double points;  // P
    double record;  // T = P * I
    double top;     // F = 2 / I
};

Timebase timebase() {
    const auto &h = vqscopesim_horizontal_state;
    double p = static_cast<double>(h.points);
    return {p, p * h.interval, 2.0 / h.interval};
}

// numerator / denominator as a fraction of the record; 0 where the timebase is zero or not a
// number, so that a gate set before any timebase exists is all zeros and no NaN reaches an
// integer conversion.
double fraction(double numerator, double denominator) {
    if (denominator == 0.0 || !std::isfinite(denominator)) return 0.0;
    double f = numerator / denominator;
    return std::isnan(f) ? 0.0 : f;
}

// Truncated toward zero, stored as its low 32 bits; non-finite values give 0.
uint32_t to_count(double value) {
    double t = std::trunc(value);
    if (!std::isfinite(t) || std::fabs(t) >= 9.2233720368547758e18) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

void write(const Gate &g, double t0, double t1, uint32_t p0, uint32_t p1, double f0, double f1) {
    *g.start_time = t0;
    *g.stop_time = t1;
    *g.start_point = p0;
    *g.stop_point = p1;
    *g.start_frequency = f0;
    *g.stop_frequency = f1;
}

void from_times(const Gate &g, const Timebase &tb, double start, double stop) {
    double f0 = fraction(start, tb.record), f1 = fraction(stop, tb.record);
    write(g, start, stop, to_count(tb.points * f0), to_count(tb.points * f1),
          finite_or_zero(tb.top * f0), finite_or_zero(tb.top * f1));
}

}  // namespace

Gate measurement_gate() {
    auto &m = vqscopesim_measurements;
    return {&m.gate_start_time, &m.gate_stop_time, &m.gate_start_point, &m.gate_stop_point,
            &m.gate_start_frequency, &m.gate_stop_frequency};
}

Gate mask_gate(vqscopesim_calc_record &r) {
    return {&r.gate_start_time, &r.gate_stop_time, &r.gate_start_point, &r.gate_stop_point,
            &r.gate_start_frequency, &r.gate_stop_frequency};
}

void gate_by_times(const Gate &g, double start, double stop) {
    Timebase tb = timebase();
    double t0 = start < 0.0 ? 0.0 : start;
    double t1 = std::min(stop, tb.record);
    if (t1 < t0) t1 = t0;
    from_times(g, tb, t0, t1);
}

void gate_by_points(const Gate &g, uint32_t start, uint32_t stop) {
    Timebase tb = timebase();
    uint32_t p1 = std::min(stop, static_cast<uint32_t>(vqscopesim_horizontal_state.points));
    if (p1 < start) p1 = start;
    double f0 = fraction(static_cast<double>(start), tb.points);
    double f1 = fraction(static_cast<double>(p1), tb.points);
    write(g, finite_or_zero(tb.record * f0), finite_or_zero(tb.record * f1), start, p1,
          finite_or_zero(tb.top * f0), finite_or_zero(tb.top * f1));
}

void gate_by_frequencies(const Gate &g, double start, double stop) {
    Timebase tb = timebase();
    double f0 = start < 0.0 ? 0.0 : start;
    double f1 = stop < f0 ? f0 : stop;
    double r0 = fraction(f0, tb.top), r1 = fraction(f1, tb.top);
    write(g, finite_or_zero(tb.record * r0), finite_or_zero(tb.record * r1),
          to_count(tb.points * r0), to_count(tb.points * r1), f0, f1);
}

void gate_at_cursors(const Gate &g) {
    const auto &c = vqscopesim_cursors_state;
    from_times(g, timebase(), std::min(c.time1, c.time2), std::max(c.time1, c.time2));
}

}  // namespace vqsim
