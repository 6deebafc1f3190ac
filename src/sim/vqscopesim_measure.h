/** @file
 * vqscopesim_measure.h - simulator twins of the measurement settings, immediate measurements,
 * measurement lists and cursors; include <vqscopesim.h>.
 *
 * Every result comes from the result table vqscopesim_channel_measurements (12 channels by
 * measurement codes 0-39), which a reset fills with 0.0 - unless computed measurements were
 * asked for (vqscopeM_sim_measurements in vqscope_simulation.h): then a cell that still holds
 * +0.0 gives the value computed from the channel's record, where it holds one. Settings are stored as
 * given and read back. A value that would address a record that does not exist (a channel
 * outside 0-11, a measurement code outside 0-39, a list outside 0-3, an entry outside 0-7, a
 * cursor other than 0 or 1) is refused with 1 and nothing is stored or written. Every twin
 * returns 0 otherwise; none returns a negative status. */
#ifndef VQSCOPESIM_MEASURE_H
#define VQSCOPESIM_MEASURE_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- measurement settings ------------------------------------------------------------- */

/** Stores the measurement `method` as given.
 *  @param method value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_method(int method);
/** Writes the stored `method`.
 *  @param method receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_method_query(int *method);
/** Gate by times: the start clipped to at least 0, the stop to at most the record time and at
 *  least the start; all six gate fields follow from the timebase in force.
 *  @param start gate start time in seconds (clipped to at least 0)
 *  @param stop gate stop time in seconds (clipped to the record)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_time(double start, double stop);
/** Writes the gate's start and stop times.
 *  @param start receives the gate start time
 *  @param stop receives the gate stop time
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_time_query(double *start, double *stop);
/** Gate by points: the stop clipped to at most the record's points and at least the start;
 *  all six gate fields follow.
 *  @param start first gate point
 *  @param stop last gate point (clipped to the record)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_points(uint32_t start, uint32_t stop);
/** Writes the gate's start and stop points.
 *  @param start receives the first gate point
 *  @param stop receives the last gate point
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_points_query(uint32_t *start, uint32_t *stop);
/** Gate by frequencies: the start clipped to at least 0, the stop to at least the start; all
 *  six gate fields follow.
 *  @param start lower gate frequency in hertz (clipped to at least 0)
 *  @param stop upper gate frequency in hertz (at least the lower)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_frequency(double start, double stop);
/** Writes the gate's start and stop frequencies.
 *  @param start receives the lower gate frequency
 *  @param stop receives the upper gate frequency
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_frequency_query(double *start, double *stop);
/** Gate from the earlier to the later cursor time; all six gate fields follow.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_gate_cursors(void);
/** Stores the reference `method` as given.
 *  @param method value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_reference_method(int method);
/** Writes the stored reference method.
 *  @param method receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_reference_method_query(int *method);
/** Stores ascending levels: low as given, mid the larger of low and mid, high the larger of
 *  that and high.
 *  @param low lower level
 *  @param mid middle level (raised to at least @p low)
 *  @param high upper level (raised to at least the middle)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_reference(double low, double mid, double high);
/** Writes the three stored levels.
 *  @param low receives the lower level
 *  @param mid receives the middle level
 *  @param high receives the upper level
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_reference_query(double *low, double *mid, double *high);
/** Stores the edge number.
 *  @param edge value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_edge_number(int edge);
/** Writes the edge number.
 *  @param edge receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_measure_edge_number_query(int *edge);
/** Stores the nth-maximum rank.
 *  @param rank value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_measure_nth_maximum(int rank);
/** Writes the nth-maximum rank.
 *  @param rank receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_measure_nth_maximum_query(int *rank);
/** Stores vqscopesim_var_measure_status (1 after a reset).
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_measure_status(int state);
/** Writes vqscopesim_var_measure_status.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_measure_status_query(int *state);

/* ---- immediate measurements ----------------------------------------------------------- */

/** Writes the result cell of @p channel (0-11) and @p measurement (0-39); any other channel
 *  or code, 40 ("MASK") included, is refused with 1.
 *  @param measurement measurement code 0-39 (1 otherwise)
 *  @param channel channel index 0-11 (1 otherwise)
 *  @param value receives the result cell
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_immediate(int measurement, int channel, double *value);
/** As vqscopesim_measure_immediate, and writes status 0.
 *  @param measurement measurement code 0-39 (1 otherwise)
 *  @param channel channel index 0-11 (1 otherwise)
 *  @param value receives the result cell
 *  @param status receives 0
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_immediate_status(int measurement, int channel, double *value,
                                                    uint16_t *status);

/* ---- measurement lists: list 0-3, entry 0-7 ------------------------------------------- */

/** Stores the list's on/off state.
 *  @param list list index 0-3 (1 otherwise)
 *  @param state value to store, as given
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_enable(int list, int state);
/** Writes the list's on/off state.
 *  @param list list index 0-3 (1 otherwise)
 *  @param state receives the stored value
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_query(int list, int *state);
/** Every entry of the list becomes channel 0, measurement 0; the on/off state stays.
 *  @param list list index 0-3 (1 otherwise)
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_clear(int list);
/** Stores the entry's channel (0-11) and measurement code (0-39); any other channel or code,
 *  40 ("MASK") included, is refused with 1, since the report could not read its result.
 *  @param list list index 0-3 (1 otherwise)
 *  @param entry entry index 0-7 (1 otherwise)
 *  @param channel channel index 0-11 (1 otherwise)
 *  @param measurement measurement code 0-39 (1 otherwise)
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_measurement(int list, unsigned entry, int channel, int measurement);
/** Writes the entry's channel and measurement code.
 *  @param list list index 0-3 (1 otherwise)
 *  @param entry entry index 0-7 (1 otherwise)
 *  @param channel receives the stored channel index
 *  @param measurement receives the stored measurement code
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_measurement_query(int list, unsigned entry, int *channel,
                                                          int *measurement);
/** The entry's measurement becomes 0; its channel stays.
 *  @param list list index 0-3 (1 otherwise)
 *  @param entry entry index 0-7 (1 otherwise)
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_measurement_clear(int list, unsigned entry);
/** List on: the result cell of each entry in order; list off: eight zeros.
 *  @param list list index 0-3 (1 otherwise)
 *  @param report receives the eight results
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_report(int list, double report[8]);
/** List on: the eight results as in the report and eight statuses 0; list off: eight results
 *  0.0 and eight statuses 2048.
 *  @param list list index 0-3 (1 otherwise)
 *  @param report receives the eight results
 *  @param status receives the eight status words
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_measure_list_report_status(int list, double report[8], uint16_t status[8]);

/* ---- cursors: cursor 0 (first) or 1 (second) ------------------------------------------ */

/** Stores `time1` or `time2`.
 *  @param cursor cursor 0 (first) or 1 (second); 1 otherwise
 *  @param time cursor time in seconds
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_cursor_time(int cursor, double time);
/** Writes `time1` or `time2`.
 *  @param cursor cursor 0 (first) or 1 (second); 1 otherwise
 *  @param time receives the stored value
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_cursor_time_query(int cursor, double *time);
/** Stores `magnitude1` or `magnitude2`.
 *  @param cursor cursor 0 (first) or 1 (second); 1 otherwise
 *  @param magnitude cursor magnitude
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_cursor_magnitude(int cursor, double magnitude);
/** Writes `magnitude1` or `magnitude2`.
 *  @param cursor cursor 0 (first) or 1 (second); 1 otherwise
 *  @param magnitude receives the stored value
 *  @return 0, or 1 when an index or code is refused (nothing stored or written) */
VQSCOPE_API int vqscopesim_single_cursor_magnitude_query(int cursor, double *magnitude);
/** Writes `time2` minus `time1`.
 *  @param delta receives `time2` minus `time1`
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_cursor_time_delta(double *delta);
/** Writes `magnitude2` minus `magnitude1`.
 *  @param delta receives `magnitude2` minus `magnitude1`
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_cursor_magnitude_delta(double *delta);
/** Stores the snap state (not changed by a reset).
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_cursors_snap(int state);
/** Writes the snap state.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_cursors_snap_query(int *state);
/** Stores the source channel index as given.
 *  @param channel source channel index, stored as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_cursors_source(int channel);
/** Writes the source channel index.
 *  @param channel receives the stored channel index
 *  @return always 0 */
VQSCOPE_API int vqscopesim_cursors_source_query(int *channel);

#ifdef __cplusplus
}
#endif
#endif
