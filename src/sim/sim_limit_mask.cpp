// sim_limit_mask.cpp - the simulated limit and mask tests: limits and their verdict and report
// from the result table, mask references, method and gate, the instrument-wide limit number and
// mask offsets, and mask generation that generates nothing. With computed measurements on, the
// limit tests judge the computed values and the mask tests the source's record against the two
// references.
#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"

namespace {

using vqsim::read_calc;
using vqsim::store_calc;

constexpr int kLimitFunction = 8;
constexpr int kResultCells = 40;  // measurement codes 0-39 have a cell; 40 ("MASK") has none
constexpr int kMaskCode = 40;      // "MASK": the limit measurement of a mask test

// What a limit test of a calc record finds.
struct Verdict {
    enum Kind { kNoCell, kSourceOff, kTested, kMasked } kind;
    double value;
    bool failed;
    vqsim::MaskVerdict mask;
};

Verdict judge(int calc) {
    const vqscopesim_calc_record &r = vqsim::calc(calc);
    vqsim::MaskVerdict mask;
    if (r.limit_measurement == kMaskCode && vqsim::mask_test(calc, mask))
        return {Verdict::kMasked, 0.0, mask.failures != 0, mask};
    // The mask measurement, and any code that a direct twin call stored outside the table,
    // has no result cell to compare.
    if (r.limit_measurement < 0 || r.limit_measurement >= kResultCells) return {Verdict::kNoCell, 0.0, false, {}};
    // A stored source outside 0-11 has no channel record: it counts as a channel that is off.
    if (!vqsim::has_record(r.source1) || vqscopesim_channel_preamble[r.source1].enabled == 0)
        return {Verdict::kSourceOff, 0.0, false, {}};
    double v = 0.0;
    vqsim::result(r.source1, r.limit_measurement, &v);
    // A value equal to a limit passes, and so does one that is not a number.
    bool failed = v < r.limit_lower || v > r.limit_upper;
    return {Verdict::kTested, v, failed, {}};
}

template <class F>
int mask_gate(int channel, F &&set) {
    if (!vqsim::is_calc(channel)) return vqsim::kRefused;
    set(vqsim::mask_gate(vqsim::calc(channel)));
    return 0;
}

}  // namespace

extern "C" {

// ---- limit tests ------------------------------------------------------------------------------

VQSCOPE_API int vqscopesim_single_calculate_limit_test(int calc, int source) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    vqscopesim_calc_record &r = vqsim::calc(calc);
    r.source1 = source;
    r.function = kLimitFunction;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_measurement(int calc, int measurement) {
    return store_calc(calc, &vqscopesim_calc_record::limit_measurement, measurement);
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_measurement_query(int calc, int *measurement) {
    return read_calc(calc, &vqscopesim_calc_record::limit_measurement, measurement);
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_lower_limit(int calc, double limit) {
    return store_calc(calc, &vqscopesim_calc_record::limit_lower, limit);
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_lower_limit_query(int calc, double *limit) {
    return read_calc(calc, &vqscopesim_calc_record::limit_lower, limit);
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_upper_limit(int calc, double limit) {
    return store_calc(calc, &vqscopesim_calc_record::limit_upper, limit);
}

VQSCOPE_API int vqscopesim_single_calculate_limit_test_upper_limit_query(int calc, double *limit) {
    return read_calc(calc, &vqscopesim_calc_record::limit_upper, limit);
}

VQSCOPE_API int vqscopesim_calculate_limit_test_fail(int calc, int *failed) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    Verdict v = judge(calc);
    // A mask test has no verdict here (and neither has a code without a cell): refused.
    if (v.kind == Verdict::kNoCell) return vqsim::kRefused;
    *failed = v.failed ? 1 : 0;
    return 0;
}

VQSCOPE_API int vqscopesim_calculate_limit_test_report(int calc, unsigned *tested, unsigned *failures,
                                                       double *stat1, double *stat2, double *stat3,
                                                       double *stat4, double *stat5) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    Verdict v = judge(calc);
    if (v.kind == Verdict::kMasked) {
        // Samples compared and samples outside the mask; no statistics.
        *tested = v.mask.tested;
        *failures = v.mask.failures;
        *stat1 = *stat2 = *stat3 = *stat4 = *stat5 = 0.0;
        return 0;
    }
    if (v.kind != Verdict::kTested) {
        *tested = 0;
        *failures = 0;
        *stat1 = *stat2 = *stat3 = *stat4 = *stat5 = 0.0;
        return 0;
    }
    // One value per measurement: it stands for every statistic but the fourth.
    *tested = 1;
    *failures = v.failed ? 1 : 0;
    *stat1 = v.value;
    *stat2 = v.value;
    *stat3 = v.value;
    *stat4 = 0.0;
    *stat5 = v.value;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_limit_number(int number) {
    vqscopesim_limit.number = number;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_limit_number_query(int *number) {
    *number = vqscopesim_limit.number;
    return 0;
}

// ---- mask tests -------------------------------------------------------------------------------

VQSCOPE_API int vqscopesim_calculate_mask_test_method(int calc, int method) {
    return store_calc(calc, &vqscopesim_calc_record::mask_method, method);
}

VQSCOPE_API int vqscopesim_calculate_mask_test_method_query(int calc, int *method) {
    return read_calc(calc, &vqscopesim_calc_record::mask_method, method);
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_lower_reference(int calc, int reference) {
    return store_calc(calc, &vqscopesim_calc_record::mask_lower_reference, reference);
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_lower_reference_query(int calc, int *reference) {
    return read_calc(calc, &vqscopesim_calc_record::mask_lower_reference, reference);
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_upper_reference(int calc, int reference) {
    return store_calc(calc, &vqscopesim_calc_record::mask_upper_reference, reference);
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_upper_reference_query(int calc, int *reference) {
    return read_calc(calc, &vqscopesim_calc_record::mask_upper_reference, reference);
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_time(int calc, double start, double stop) {
    return mask_gate(calc, [&](const vqsim::Gate &g) { vqsim::gate_by_times(g, start, stop); });
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_points(int calc, unsigned first, unsigned last) {
    return mask_gate(calc, [&](const vqsim::Gate &g) { vqsim::gate_by_points(g, first, last); });
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_frequency(int calc, double lower, double upper) {
    return mask_gate(calc, [&](const vqsim::Gate &g) { vqsim::gate_by_frequencies(g, lower, upper); });
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_cursors(int calc) {
    return mask_gate(calc, [](const vqsim::Gate &g) { vqsim::gate_at_cursors(g); });
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_time_query(int calc, double *start, double *stop) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    const vqscopesim_calc_record &r = vqsim::calc(calc);
    *start = r.gate_start_time;
    *stop = r.gate_stop_time;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_points_query(int calc, unsigned *first,
                                                                        unsigned *last) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    const vqscopesim_calc_record &r = vqsim::calc(calc);
    *first = r.gate_start_point;
    *last = r.gate_stop_point;
    return 0;
}

VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_frequency_query(int calc, double *lower,
                                                                           double *upper) {
    if (!vqsim::is_calc(calc)) return vqsim::kRefused;
    const vqscopesim_calc_record &r = vqsim::calc(calc);
    *lower = r.gate_start_frequency;
    *upper = r.gate_stop_frequency;
    return 0;
}

VQSCOPE_API int vqscopesim_calculate_mask_test_horizontal_offset(double offset) {
    vqscopesim_limit.mask_horizontal_offset = offset;
    return 0;
}

VQSCOPE_API int vqscopesim_calculate_mask_test_horizontal_offset_query(double *offset) {
    *offset = vqscopesim_limit.mask_horizontal_offset;
    return 0;
}

VQSCOPE_API int vqscopesim_calculate_mask_test_vertical_offset(double offset) {
    vqscopesim_limit.mask_vertical_offset = offset;
    return 0;
}

VQSCOPE_API int vqscopesim_calculate_mask_test_vertical_offset_query(double *offset) {
    *offset = vqscopesim_limit.mask_vertical_offset;
    return 0;
}

// Nothing is generated and no record is read, so no channel is refused.
VQSCOPE_API int vqscopesim_calculate_mask_test_generate_masks(int /*calc*/, int *result) {
    *result = 0;
    return 0;
}

}  // extern "C"
