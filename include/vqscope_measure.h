/** @file
 * vqscope_measure.h - measurement settings and immediate measurements, measurement lists and
 * cursors. Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Channel indexes are 0-11 (0-3 "INP1".."INP4", 4-7 "CALC1".."CALC4", 8-11 "REF1".."REF4");
 * measurement codes are those of vqscopeM_measurement_int_to_string (0-40).
 *
 * Every function returns the status code: 0 or a positive value from the I/O library on
 * success, a negative value from the I/O library unchanged, or one of the library's own codes
 * named below (-220 for a channel index or measurement code outside its table, -902 for a
 * reply word that matches no keyword). Outputs are written only on success unless said
 * otherwise. On a simulated instrument (handle below 32) a function returns the result of its
 * simulator twin, which may refuse an argument with 1 and then writes nothing (see
 * vqscopesim_measure.h). Aggregates call their single functions in the order given, stop at
 * the first negative status and return it, else return the status of the last call.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_MEASURE_H
#define VQSCOPE_MEASURE_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Measurement methods: the whole record or only the gate. */
#define VQSCOPE_MEASURE_METHOD_ALL 0 /**< "ALL": the whole record */
#define VQSCOPE_MEASURE_METHOD_GATE 1 /**< "GATE": only the gate */

/* Gate kinds of vqscopeM_measure_method; any other kind sets the gate by time. */
#define VQSCOPE_MEASURE_GATE_TIME 0       /**< two times, seconds */
#define VQSCOPE_MEASURE_GATE_POINTS 1     /**< two point numbers */
#define VQSCOPE_MEASURE_GATE_FREQUENCY 2  /**< two frequencies, hertz */
#define VQSCOPE_MEASURE_GATE_CURSORS 3    /**< the current cursors, values unused */

/* Reference methods: absolute levels, or levels relative to the signal. */
#define VQSCOPE_MEASURE_REFERENCE_ABSOLUTE 0 /**< "ABS": absolute levels */
#define VQSCOPE_MEASURE_REFERENCE_RELATIVE 1 /**< "REL": levels relative to the signal */

/* Measurement lists: four lists (0-3) of eight entries (0-7). */
#define VQSCOPE_MEASURE_LISTS 4 /**< number of measurement lists */
#define VQSCOPE_MEASURE_LIST_ENTRIES 8 /**< entries per measurement list */

/* Cursor selectors. */
#define VQSCOPE_CURSOR_FIRST 0 /**< the first cursor */
#define VQSCOPE_CURSOR_SECOND 1 /**< the second cursor (number 2 on the instrument) */

/* ---- measurement settings ------------------------------------------------------------- */

/** Measurement method ("MEAS:METH"): 1 sends "GATE", every other value "ALL".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param method 1 "GATE", any other value "ALL" (VQSCOPE_MEASURE_METHOD_)
 *      @vqcodes{VQSCOPE_MEASURE_METHOD}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_method_query} */
VQSCOPE_API int vqscopeM_single_measure_method(int handle, int method);
/** Reads the measurement method: 0 for "ALL", 1 for "GATE"; any other reply word returns -902
 *  with @p method untouched. Returns the status of the reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] method receives 0 ("ALL") or 1 ("GATE")
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown reply word */
VQSCOPE_API int vqscopeM_single_measure_method_query(int handle, int *method);
/** Gate by time in seconds ("MEAS:GATE <start>,<stop>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param start gate start time in seconds @vqunit{s}
 *  @param stop gate stop time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_gate_time_query} */
VQSCOPE_API int vqscopeM_single_measure_gate_time(int handle, double start, double stop);
/** Reads the gate times ("MEAS:GATE?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] start receives the gate start time in seconds @vqunit{s}
 *  @param[out] stop receives the gate stop time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_gate_time_query(int handle, double *start, double *stop);
/** Gate by point numbers ("MEAS:GATE:POIN <first>,<last>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param first first gate point number
 *  @param last last gate point number
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_gate_points_query} */
VQSCOPE_API int vqscopeM_single_measure_gate_points(int handle, uint32_t first, uint32_t last);
/** Reads the gate points ("MEAS:GATE:POIN?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] first receives the first gate point number
 *  @param[out] last receives the last gate point number
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_gate_points_query(int handle, uint32_t *first, uint32_t *last);
/** Gate by frequency in hertz ("MEAS:GATE:FREQ <lower>,<upper>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param lower lower gate frequency in hertz @vqunit{Hz}
 *  @param upper upper gate frequency in hertz @vqunit{Hz}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_gate_frequency_query} */
VQSCOPE_API int vqscopeM_single_measure_gate_frequency(int handle, double lower, double upper);
/** Reads the gate frequencies ("MEAS:GATE:FREQ?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] lower receives the lower gate frequency in hertz @vqunit{Hz}
 *  @param[out] upper receives the upper gate frequency in hertz @vqunit{Hz}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_gate_frequency_query(int handle, double *lower, double *upper);
/** Gate at the current cursor positions ("MEAS:GATE:CURS").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_gate_cursors(int handle);
/** Reference method ("MEAS:REF:METH"): 0 sends "ABS", every other value "REL".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param method 0 "ABS", any other value "REL" (VQSCOPE_MEASURE_REFERENCE_)
 *      @vqcodes{VQSCOPE_MEASURE_REFERENCE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_reference_method_query} */
VQSCOPE_API int vqscopeM_single_measure_reference_method(int handle, int method);
/** Reads the reference method: 0 for "ABS", 1 for "REL"; any other reply word returns -902
 *  with @p method untouched. Returns the status of the reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] method receives 0 ("ABS") or 1 ("REL")
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown reply word */
VQSCOPE_API int vqscopeM_single_measure_reference_method_query(int handle, int *method);
/** Reference levels ("MEAS:REF <lower>,<middle>,<upper>"), sent as given. A simulated
 *  instrument keeps them ascending: the middle at least the lower, the upper at least the
 *  middle.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param lower lower reference level
 *  @param middle middle reference level
 *  @param upper upper reference level
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_reference_query} */
VQSCOPE_API int vqscopeM_single_measure_reference(int handle, double lower, double middle, double upper);
/** Reads the three reference levels ("MEAS:REF?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] lower receives the lower reference level
 *  @param[out] middle receives the middle reference level
 *  @param[out] upper receives the upper reference level
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_reference_query(int handle, double *lower, double *middle,
                                                        double *upper);
/** Edge number of edge-based measurements ("MEAS:EDGE <edge>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param edge edge number, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_measure_edge_number_query} */
VQSCOPE_API int vqscopeM_single_measure_edge_number(int handle, int edge);
/** Reads the edge number ("MEAS:EDGE?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] edge receives the edge number
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_measure_edge_number_query(int handle, int *edge);
/** Rank of the nth-maximum measurement ("MEAS:NMAX <rank>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param rank rank, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_measure_nth_maximum_query} */
VQSCOPE_API int vqscopeM_measure_nth_maximum(int handle, int rank);
/** Reads the nth-maximum rank ("MEAS:NMAX?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] rank receives the rank
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_measure_nth_maximum_query(int handle, int *rank);
/** Measurement error-status switch ("MEAS:ERR:STAT <state>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state error-status switch, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_measure_status_query} */
VQSCOPE_API int vqscopeM_measure_status(int handle, int state);
/** Reads the measurement error-status switch ("MEAS:ERR:STAT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the error-status switch
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_measure_status_query(int handle, int *state);

/* ---- immediate measurements ----------------------------------------------------------- */

/** Takes measurement @p measurement on @p channel now ("MEAS:VOLT:<keyword>? <channel>") and
 *  writes the value. The channel is converted first, then the code: -220 for either outside
 *  its table, before anything is sent, on simulated instruments too. A simulated instrument
 *  reads its result table (always 0.0) and refuses the code 40 ("MASK"), which has no result,
 *  with 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] value receives the measured value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a
 *      channel or code outside its table; 1 from the simulator for code 40 */
VQSCOPE_API int vqscopeM_measure_immediate(int handle, int measurement, int channel, double *value);
/** As vqscopeM_measure_immediate, and also writes the instrument's status word of the
 *  measurement (a simulated instrument writes 0).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] value receives the measured value
 *  @param[out] status receives the measurement's status word (0 when simulated)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a
 *      channel or code outside its table; 1 from the simulator for code 40 */
VQSCOPE_API int vqscopeM_measure_immediate_status(int handle, int measurement, int channel, double *value,
                                                  uint16_t *status);

/* ---- measurement aggregates ----------------------------------------------------------- */

/** vqscopeM_single_measure_reference_method, then vqscopeM_single_measure_reference.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param method 0 absolute, any other value relative (VQSCOPE_MEASURE_REFERENCE_)
 *      @vqcodes{VQSCOPE_MEASURE_REFERENCE}
 *  @param lower lower reference level
 *  @param middle middle reference level
 *  @param upper upper reference level
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_measure_reference(int handle, int method, double lower, double middle,
                                           double upper);
/** vqscopeM_single_measure_method; then, only when @p method is 1 (gate), the gate by
 *  @p gate_kind: VQSCOPE_MEASURE_GATE_POINTS (each value truncated toward zero, the low 32 bits
 *  of the integer sent; a value that is not a finite number within 64 bits sends 0),
 *  _FREQUENCY, _CURSORS (values unused), any other kind by time; then, whatever the method,
 *  vqscopeM_single_measure_edge_number.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param method 1 "GATE", any other value "ALL" (VQSCOPE_MEASURE_METHOD_)
 *      @vqcodes{VQSCOPE_MEASURE_METHOD}
 *  @param gate_kind a VQSCOPE_MEASURE_GATE_ kind (used only when @p method is 1; others: by time)
 *      @vqcodes{VQSCOPE_MEASURE_GATE}
 *  @param first first gate value: start time, first point or lower frequency
 *  @param second second gate value: stop time, last point or upper frequency
 *  @param edge edge number, sent unchanged
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_measure_method(int handle, int method, int gate_kind, double first, double second,
                                        int edge);
/** Reads every measurement setting: the method, gate time, gate points, gate frequency,
 *  reference method, reference levels and, last, the edge number queries. Outputs of the
 *  queries after a failure are left untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] method receives 0 ("ALL") or 1 ("GATE")
 *  @param[out] gate_start receives the gate start time in seconds @vqunit{s}
 *  @param[out] gate_stop receives the gate stop time in seconds @vqunit{s}
 *  @param[out] first_point receives the first gate point
 *  @param[out] last_point receives the last gate point
 *  @param[out] lower_frequency receives the lower gate frequency in hertz @vqunit{Hz}
 *  @param[out] upper_frequency receives the upper gate frequency in hertz @vqunit{Hz}
 *  @param[out] edge receives the edge number
 *  @param[out] reference_method receives 0 ("ABS") or 1 ("REL") @vqcodes{VQSCOPE_MEASURE_REFERENCE}
 *  @param[out] lower receives the lower reference level
 *  @param[out] middle receives the middle reference level
 *  @param[out] upper receives the upper reference level
 *  @return the last call's status, or the first negative status (-902 included) */
VQSCOPE_API int vqscopeM_measurement_query(int handle, int *method, double *gate_start, double *gate_stop,
                                           uint32_t *first_point, uint32_t *last_point,
                                           double *lower_frequency, double *upper_frequency, int *edge,
                                           int *reference_method, double *lower, double *middle,
                                           double *upper);
/** Reads both cursors: the time of the first and of the second cursor, the magnitude of the
 *  first and of the second, then the time delta and the magnitude delta.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] time1 receives the time of the first cursor in seconds @vqunit{s}
 *  @param[out] magnitude1 receives the magnitude of the first cursor
 *  @param[out] time2 receives the time of the second cursor in seconds @vqunit{s}
 *  @param[out] magnitude2 receives the magnitude of the second cursor
 *  @param[out] time_delta receives the time delta, second minus first
 *  @param[out] magnitude_delta receives the magnitude delta, second minus first
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_measure_cursors(int handle, double *time1, double *magnitude1, double *time2,
                                         double *magnitude2, double *time_delta, double *magnitude_delta);

/* ---- measurement lists ---------------------------------------------------------------- */
/* A list index 0-3 addresses list number 1-4 and an entry index 0-7 entry number 1-8 on the
 * instrument; any other index addresses list 1 or entry 1 there. A simulated instrument has
 * exactly four lists of eight entries and refuses any other index with 1, touching nothing. */

/** Switches list @p list on (1) or off (0) ("MEAS:LIST<n> <state>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param state 1 on, 0 off
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks @vqpair{vqscopeM_measure_list_query} */
VQSCOPE_API int vqscopeM_measure_list_enable(int handle, int list, int state);
/** Reads whether list @p list is on ("MEAS:LIST<n>?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param[out] state receives the list's on/off state
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks */
VQSCOPE_API int vqscopeM_measure_list_query(int handle, int list, int *state);
/** Clears every entry of list @p list ("MEAS:LIST<n>:CLE"); its on/off state stays.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks */
VQSCOPE_API int vqscopeM_measure_list_clear(int handle, int list);
/** Sets entry @p entry of list @p list to measurement @p measurement on @p channel
 *  ("MEAS:LIST<n>:MEAS<m> <channel>,<keyword>"). The channel is converted first, then the
 *  code: -220 for either outside its table, before anything is sent, on simulated instruments
 *  too. A simulated instrument refuses the code 40 ("MASK"), which has no result, with 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param entry entry index 0-7 (entry 1-8) @vqrange{0,7}
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a
 *      channel or code outside its table; 1 from the simulator for an index it lacks or code 40
 *      @vqpair{vqscopeM_measure_list_measurement_query} */
VQSCOPE_API int vqscopeM_measure_list_measurement(int handle, int list, unsigned entry, int channel,
                                                  int measurement);
/** Reads an entry ("MEAS:LIST<n>:MEAS<m>?", reply "<channel>,<keyword>"): a channel name that
 *  is no channel returns -902 with both outputs untouched; a keyword that is no measurement
 *  returns -902 with @p channel already written. Returns 0 on success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param entry entry index 0-7 (entry 1-8) @vqrange{0,7}
 *  @param[out] channel receives the entry's channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] measurement receives the entry's measurement code @vqcodes{VQSCOPE_MEASUREMENT}
 *  @return 0; -902 for an unknown channel or measurement word; a negative I/O status on failure; 1
 *      from the simulator for an index it lacks */
VQSCOPE_API int vqscopeM_measure_list_measurement_query(int handle, int list, unsigned entry, int *channel,
                                                        int *measurement);
/** Clears one entry ("MEAS:LIST<n>:MEAS<m>:CLE").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param entry entry index 0-7 (entry 1-8) @vqrange{0,7}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks */
VQSCOPE_API int vqscopeM_measure_list_measurement_clear(int handle, int list, unsigned entry);
/** Reads the eight results of list @p list, entry 1 first ("MEAS:LIST<n>:REP?"). A reply with
 *  fewer values leaves the later elements as they were. A simulated instrument reports eight
 *  zeros for a list that is off.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param[out] report receives the eight results, entry 1 first @vqlength{8}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks */
VQSCOPE_API int vqscopeM_measure_list_report(int handle, int list, double report[8]);
/** As vqscopeM_measure_list_report, and also the eight status words, one per entry in the
 *  same order. A simulated instrument writes status 0 for every entry of a list that is on, and
 *  2048 with every result 0.0 for a list that is off.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param list list index 0-3 (list 1-4) @vqrange{0,3}
 *  @param[out] report receives the eight results, entry 1 first @vqlength{8}
 *  @param[out] status receives the eight status words, entry 1 first @vqlength{8}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a list or entry index it lacks */
VQSCOPE_API int vqscopeM_measure_list_report_status(int handle, int list, double report[8],
                                                    uint16_t status[8]);

/* ---- cursors -------------------------------------------------------------------------- */
/* Cursor selector 1 is the second cursor (number 2 on the instrument); every other selector
 * is the first on hardware. A simulated instrument refuses a selector other than 0 or 1 with
 * 1, touching nothing. */

/** Time position of a cursor in seconds ("MEAS:CURS<n>:X <time>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param cursor cursor selector, VQSCOPE_CURSOR_FIRST (0) or VQSCOPE_CURSOR_SECOND (1)
 *      @vqcodes{VQSCOPE_CURSOR}
 *  @param time cursor time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a selector other than 0 or 1 @vqpair{vqscopeM_single_cursor_time_query} */
VQSCOPE_API int vqscopeM_single_cursor_time(int handle, int cursor, double time);
/** Reads the time position of a cursor ("MEAS:CURS<n>:X?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param cursor cursor selector, VQSCOPE_CURSOR_FIRST (0) or VQSCOPE_CURSOR_SECOND (1)
 *      @vqcodes{VQSCOPE_CURSOR}
 *  @param[out] time receives the cursor time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a selector other than 0 or 1 */
VQSCOPE_API int vqscopeM_single_cursor_time_query(int handle, int cursor, double *time);
/** Magnitude position of a cursor in the source's unit ("MEAS:CURS<n>:Y <magnitude>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param cursor cursor selector, VQSCOPE_CURSOR_FIRST (0) or VQSCOPE_CURSOR_SECOND (1)
 *      @vqcodes{VQSCOPE_CURSOR}
 *  @param magnitude cursor magnitude in the source's unit
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a selector other than 0 or 1
 *      @vqpair{vqscopeM_single_cursor_magnitude_query} */
VQSCOPE_API int vqscopeM_single_cursor_magnitude(int handle, int cursor, double magnitude);
/** Reads the magnitude position of a cursor ("MEAS:CURS<n>:Y?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param cursor cursor selector, VQSCOPE_CURSOR_FIRST (0) or VQSCOPE_CURSOR_SECOND (1)
 *      @vqcodes{VQSCOPE_CURSOR}
 *  @param[out] magnitude receives the cursor magnitude
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 1 from the
 *      simulator for a selector other than 0 or 1 */
VQSCOPE_API int vqscopeM_single_cursor_magnitude_query(int handle, int cursor, double *magnitude);
/** Reads the time of the second cursor minus that of the first ("MEAS:CURS:XDEL?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] delta receives the difference, second cursor minus first
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_cursor_time_delta(int handle, double *delta);
/** Reads the magnitude of the second cursor minus that of the first ("MEAS:CURS:YDEL?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] delta receives the difference, second cursor minus first
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_cursor_magnitude_delta(int handle, double *delta);
/** Whether the cursors snap to the waveform ("MEAS:CURS:SNAP <state>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state 1 snap to the waveform, 0 free
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_cursors_snap_query} */
VQSCOPE_API int vqscopeM_cursors_snap(int handle, int state);
/** Reads the snap state ("MEAS:CURS:SNAP?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the snap state
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_cursors_snap_query(int handle, int *state);
/** Channel the cursors are placed on ("MEAS:CURS:SOUR <channel>"); -220 for an index outside
 *  0-11, before anything is sent, on simulated instruments too.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for an
 *      index outside 0-11 (nothing sent) @vqpair{vqscopeM_cursors_source_query} */
VQSCOPE_API int vqscopeM_cursors_source(int handle, int channel);
/** Reads the cursor source channel ("MEAS:CURS:SOUR?"); a reply that is no channel returns
 *  -902 with @p channel untouched. Returns 0 on success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] channel receives the channel index 0-11 @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0; -902 for a reply that is no channel; a negative I/O status on failure */
VQSCOPE_API int vqscopeM_cursors_source_query(int handle, int *channel);
/** Places both cursors: the time of the first, the time of the second, the magnitude of the
 *  first, the magnitude of the second.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param time1 time of the first cursor in seconds @vqunit{s}
 *  @param magnitude1 magnitude of the first cursor
 *  @param time2 time of the second cursor in seconds @vqunit{s}
 *  @param magnitude2 magnitude of the second cursor
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_cursors(int handle, double time1, double magnitude1, double time2, double magnitude2);

#ifdef __cplusplus
}
#endif
#endif
