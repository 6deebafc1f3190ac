/** @file
 * vqscopesim_calc.h - simulator twins of the calc channels and of the limit and mask tests;
 * include <vqscopesim.h>.
 *
 * Each twin takes the channel index as the public function's caller passed it. "Calc check":
 * an index outside 4 to 4 + calc count - 1 (4-7) is refused with 1 and nothing is stored or
 * written; calc channel c uses calc record c - 4. The enable, format, range and offset twins
 * address the channel record instead and accept any index 0-11 (1 for any other, nothing
 * touched). Operand, source and reference channels and codes are stored as given. Every twin
 * returns 0 on success; none returns a negative status. */
#ifndef VQSCOPESIM_CALC_H
#define VQSCOPESIM_CALC_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- channel record of any channel 0-11 ----------------------------------------------- */

/** Stores the channel record's `enabled`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param state value to store, as given
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_calc_channel_enable(int calc, int state);
/** Writes the channel record's `enabled`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param state receives the stored value
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_calc_channel_query(int calc, int *state);
/** Stores the channel record's `format` code as given.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param format value to store, as given
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_calc_channel_format(int calc, int format);
/** Writes the channel record's `format`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param format receives the stored value
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_calc_channel_format_query(int calc, int *format);
/** Stores the channel record's `range`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param range value to store, as given
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_single_calculate_range(int calc, double range);
/** Writes the channel record's `range`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param range receives the stored value
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_single_calculate_range_query(int calc, double *range);
/** Stores the channel record's `offset`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param offset value to store, as given
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_single_calculate_offset(int calc, double offset);
/** Writes the channel record's `offset`.
 *  @param calc channel index 0-11 (refused with 1 otherwise)
 *  @param offset receives the stored value
 *  @return 0, or 1 for an index outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_single_calculate_offset_query(int calc, double *offset);

/* ---- calc record (calc check) ---------------------------------------------------------- */

/** Stores `position`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param position value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_calculate_position(int calc, double position);
/** Writes `position`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param position receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_calculate_position_query(int calc, double *position);
/** Stores `function` (any code, 14 and above included), `source1` and `source2`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param function function code, any value
 *  @param first first operand, stored as `source1`
 *  @param second second operand, stored as `source2`
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_function(int calc, unsigned function, int first, int second);
/** Writes `function`, `source1` and `source2`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param function receives `function`
 *  @param first receives `source1`
 *  @param second receives `source2`
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_function_query(int calc, int *function, int *first,
                                                           int *second);
/** `source1` = @p source, `function` = 9 (FFT).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param source source channel index, stored as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_fft(int calc, int source);
/** Stores `fft_window` as given.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param window value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_fft_window(int calc, int window);
/** Writes `fft_window`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param window receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_fft_window_query(int calc, int *window);
/** `source1` = @p source, `function` = 10 (time transform).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param source source channel index, stored as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_time_transform(int calc, int source);
/** Stores `transform_points`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param points value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_time_transform_points(int calc, int points);
/** Writes `transform_points`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param points receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_time_transform_points_query(int calc, int *points);
/** `source1` = @p source; the function is not changed.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param source source channel index, stored as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_measure_source(int calc, int source);
/** Writes `source1`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param source receives `source1`
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_measure_source_query(int calc, int *source);
/** Stores `measure_type`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param measurement value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_measure_type(int calc, int measurement);
/** Writes `measure_type`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param measurement receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_measure_type_query(int calc, int *measurement);

/* ---- limit tests (calc check) ---------------------------------------------------------- */

/** `source1` = @p source, `function` = 8 (limit).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param source source channel index, stored as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test(int calc, int source);
/** Stores `limit_measurement`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param measurement value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_measurement(int calc, int measurement);
/** Writes `limit_measurement`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param measurement receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_measurement_query(int calc, int *measurement);
/** Stores `limit_lower`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param limit value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_lower_limit(int calc, double limit);
/** Writes `limit_lower`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param limit receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_lower_limit_query(int calc, double *limit);
/** Stores `limit_upper`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param limit value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_upper_limit(int calc, double limit);
/** Writes `limit_upper`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param limit receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_limit_test_upper_limit_query(int calc, double *limit);
/** Verdict: the value v of the result table for channel `source1` and `limit_measurement`
 *  fails when it lies below `limit_lower` or above `limit_upper` (equal or not a number
 *  passes); writes 1 for a failure, else 0. A source that is off, or outside 0-11, passes.
 *  A mask test (`limit_measurement` 40), or any measurement code without a result cell
 *  (outside 0-39), returns 1 and writes nothing.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param failed receives 1 failed, 0 passed
 *  @return 0; 1 for a calc index outside 4-7, a mask test or a code without a result cell (nothing
 *      written) */
VQSCOPE_API int vqscopesim_calculate_limit_test_fail(int calc, int *failed);
/** Report: 1, the verdict (1 failed, 0 passed), v, v, v, 0.0, v. A source that is off (or
 *  outside 0-11), a mask test and a measurement code without a result cell write seven
 *  zeros.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param tested receives 1 (0 when no result)
 *  @param failures receives the verdict, 1 failed or 0 passed
 *  @param stat1 receives v
 *  @param stat2 receives v
 *  @param stat3 receives v
 *  @param stat4 receives 0.0
 *  @param stat5 receives v
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_calculate_limit_test_report(int calc, unsigned *tested, unsigned *failures,
                                                       double *stat1, double *stat2, double *stat3,
                                                       double *stat4, double *stat5);
/** Stores the limit record's `number` (no channel).
 *  @param number value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calculate_limit_number(int number);
/** Writes the limit record's `number`.
 *  @param number receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calculate_limit_number_query(int *number);

/* ---- mask tests (calc check) ----------------------------------------------------------- */

/** Stores `mask_method` as given.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param method value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_calculate_mask_test_method(int calc, int method);
/** Writes `mask_method`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param method receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_calculate_mask_test_method_query(int calc, int *method);
/** Stores `mask_lower_reference`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param reference value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_lower_reference(int calc, int reference);
/** Writes `mask_lower_reference`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param reference receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_lower_reference_query(int calc, int *reference);
/** Stores `mask_upper_reference`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param reference value to store, as given
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_upper_reference(int calc, int reference);
/** Writes `mask_upper_reference`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param reference receives the stored value
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_upper_reference_query(int calc, int *reference);
/** Mask gate by times; all six gate fields follow from the timebase in force (the start is
 *  clipped at 0, the stop to the record time and to at least the start).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param start gate start time in seconds
 *  @param stop gate stop time in seconds
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_time(int calc, double start, double stop);
/** Mask gate by points (the stop clipped to the record length and to at least the start).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param first first gate point
 *  @param last last gate point
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_points(int calc, unsigned first, unsigned last);
/** Mask gate by frequencies (the start clipped at 0, the stop to at least the start).
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param lower lower gate frequency in hertz
 *  @param upper upper gate frequency in hertz
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_frequency(int calc, double lower, double upper);
/** Mask gate from the earlier to the later cursor time.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_cursors(int calc);
/** Writes `gate_start_time` and `gate_stop_time`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param start receives the gate start time
 *  @param stop receives the gate stop time
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_time_query(int calc, double *start, double *stop);
/** Writes `gate_start_point` and `gate_stop_point`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param first receives the first gate point
 *  @param last receives the last gate point
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_points_query(int calc, unsigned *first,
                                                                        unsigned *last);
/** Writes `gate_start_frequency` and `gate_stop_frequency`.
 *  @param calc calc channel index 4-7 (refused with 1 otherwise)
 *  @param lower receives the lower gate frequency
 *  @param upper receives the upper gate frequency
 *  @return 0, or 1 for a calc index outside 4-7 (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_calculate_mask_test_gate_frequency_query(int calc, double *lower,
                                                                           double *upper);
/** Stores the limit record's `mask_horizontal_offset` (no channel).
 *  @param offset value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calculate_mask_test_horizontal_offset(double offset);
/** Writes `mask_horizontal_offset`.
 *  @param offset receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calculate_mask_test_horizontal_offset_query(double *offset);
/** Stores the limit record's `mask_vertical_offset` (no channel).
 *  @param offset value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calculate_mask_test_vertical_offset(double offset);
/** Writes `mask_vertical_offset`.
 *  @param offset receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calculate_mask_test_vertical_offset_query(double *offset);
/** Writes 0 for any channel index; nothing is generated and no record is touched.
 *  @param calc any channel index
 *  @param result receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calculate_mask_test_generate_masks(int calc, int *result);

#ifdef __cplusplus
}
#endif
#endif
