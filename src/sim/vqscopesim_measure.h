/* vqscopesim_measure.h - simulator twins of the measurement settings, immediate measurements,
 * measurement lists and cursors; include <vqscopesim.h>.
 *
 * Nothing is measured: every result comes from the result table vqscopesim_channel_measurements
 * (12 channels by measurement codes 0-39), which a reset fills with 0.0. Settings are stored as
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

/** Stores the measurement `method` as given. */
VQSCOPE_API int vqscopesim_single_measure_method(int method);
/** Writes the stored `method`. */
VQSCOPE_API int vqscopesim_single_measure_method_query(int *method);
/** Gate by times: the start clipped to at least 0, the stop to at most the record time and at
 *  least the start; all six gate fields follow from the timebase in force. */
VQSCOPE_API int vqscopesim_single_measure_gate_time(double start, double stop);
/** Writes the gate's start and stop times. */
VQSCOPE_API int vqscopesim_single_measure_gate_time_query(double *start, double *stop);
/** Gate by points: the stop clipped to at most the record's points and at least the start;
 *  all six gate fields follow. */
VQSCOPE_API int vqscopesim_single_measure_gate_points(uint32_t start, uint32_t stop);
/** Writes the gate's start and stop points. */
VQSCOPE_API int vqscopesim_single_measure_gate_points_query(uint32_t *start, uint32_t *stop);
/** Gate by frequencies: the start clipped to at least 0, the stop to at least the start; all
 *  six gate fields follow. */
VQSCOPE_API int vqscopesim_single_measure_gate_frequency(double start, double stop);
/** Writes the gate's start and stop frequencies. */
VQSCOPE_API int vqscopesim_single_measure_gate_frequency_query(double *start, double *stop);
/** Gate from the earlier to the later cursor time; all six gate fields follow. */
VQSCOPE_API int vqscopesim_single_measure_gate_cursors(void);
/** Stores the reference `method` as given. */
VQSCOPE_API int vqscopesim_single_measure_reference_method(int method);
/** Writes the stored reference method. */
VQSCOPE_API int vqscopesim_single_measure_reference_method_query(int *method);
/** Stores ascending levels: low as given, mid the larger of low and mid, high the larger of
 *  that and high. */
VQSCOPE_API int vqscopesim_single_measure_reference(double low, double mid, double high);
/** Writes the three stored levels. */
VQSCOPE_API int vqscopesim_single_measure_reference_query(double *low, double *mid, double *high);
/** Stores the edge number. */
VQSCOPE_API int vqscopesim_single_measure_edge_number(int edge);
/** Writes the edge number. */
VQSCOPE_API int vqscopesim_single_measure_edge_number_query(int *edge);
/** Stores the nth-maximum rank. */
VQSCOPE_API int vqscopesim_measure_nth_maximum(int rank);
/** Writes the nth-maximum rank. */
VQSCOPE_API int vqscopesim_measure_nth_maximum_query(int *rank);
/** Stores vqscopesim_var_measure_status (1 after a reset). */
VQSCOPE_API int vqscopesim_measure_status(int state);
/** Writes vqscopesim_var_measure_status. */
VQSCOPE_API int vqscopesim_measure_status_query(int *state);

/* ---- immediate measurements ----------------------------------------------------------- */

/** Writes the result cell of @p channel (0-11) and @p measurement (0-39); any other channel
 *  or code, 40 ("MASK") included, is refused with 1. */
VQSCOPE_API int vqscopesim_measure_immediate(int measurement, int channel, double *value);
/** As vqscopesim_measure_immediate, and writes status 0. */
VQSCOPE_API int vqscopesim_measure_immediate_status(int measurement, int channel, double *value,
                                                    uint16_t *status);

/* ---- measurement lists: list 0-3, entry 0-7 ------------------------------------------- */

/** Stores the list's on/off state. */
VQSCOPE_API int vqscopesim_measure_list_enable(int list, int state);
/** Writes the list's on/off state. */
VQSCOPE_API int vqscopesim_measure_list_query(int list, int *state);
/** Every entry of the list becomes channel 0, measurement 0; the on/off state stays. */
VQSCOPE_API int vqscopesim_measure_list_clear(int list);
/** Stores the entry's channel (0-11) and measurement code (0-39); any other channel or code,
 *  40 ("MASK") included, is refused with 1, since the report could not read its result. */
VQSCOPE_API int vqscopesim_measure_list_measurement(int list, unsigned entry, int channel, int measurement);
/** Writes the entry's channel and measurement code. */
VQSCOPE_API int vqscopesim_measure_list_measurement_query(int list, unsigned entry, int *channel,
                                                          int *measurement);
/** The entry's measurement becomes 0; its channel stays. */
VQSCOPE_API int vqscopesim_measure_list_measurement_clear(int list, unsigned entry);
/** List on: the result cell of each entry in order; list off: eight zeros. */
VQSCOPE_API int vqscopesim_measure_list_report(int list, double report[8]);
/** List on: the eight results as in the report and eight statuses 0; list off: eight results
 *  0.0 and eight statuses 2048. */
VQSCOPE_API int vqscopesim_measure_list_report_status(int list, double report[8], uint16_t status[8]);

/* ---- cursors: cursor 0 (first) or 1 (second) ------------------------------------------ */

/** Stores `time1` or `time2`. */
VQSCOPE_API int vqscopesim_single_cursor_time(int cursor, double time);
/** Writes `time1` or `time2`. */
VQSCOPE_API int vqscopesim_single_cursor_time_query(int cursor, double *time);
/** Stores `magnitude1` or `magnitude2`. */
VQSCOPE_API int vqscopesim_single_cursor_magnitude(int cursor, double magnitude);
/** Writes `magnitude1` or `magnitude2`. */
VQSCOPE_API int vqscopesim_single_cursor_magnitude_query(int cursor, double *magnitude);
/** Writes `time2` minus `time1`. */
VQSCOPE_API int vqscopesim_single_cursor_time_delta(double *delta);
/** Writes `magnitude2` minus `magnitude1`. */
VQSCOPE_API int vqscopesim_single_cursor_magnitude_delta(double *delta);
/** Stores the snap state (not changed by a reset). */
VQSCOPE_API int vqscopesim_cursors_snap(int state);
/** Writes the snap state. */
VQSCOPE_API int vqscopesim_cursors_snap_query(int *state);
/** Stores the source channel index as given. */
VQSCOPE_API int vqscopesim_cursors_source(int channel);
/** Writes the source channel index. */
VQSCOPE_API int vqscopesim_cursors_source_query(int *channel);

#ifdef __cplusplus
}
#endif
#endif
