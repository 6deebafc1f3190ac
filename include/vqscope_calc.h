/** @file
 * vqscope_calc.h - calc channels (function, operands, transforms, display format, range,
 * offset, position, measurement) and the limit and mask tests that run on them.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Channel indexes are 0-11 (0-3 "INP1".."INP4", 4-7 the calc channels "CALC1".."CALC4",
 * 8-11 "REF1".."REF4"). Every channel argument is converted to its keyword first: an index
 * outside 0-11 returns -220 before anything is sent, on simulated instruments too (the one
 * exception is vqscopeM_single_calculate_function, whose simulator twin sees its arguments
 * before any check). The calc channel argument may be any index 0-11; its keyword is sent as
 * given. Measurement codes are those of vqscopeM_measurement_int_to_string (0-40, -220
 * outside).
 *
 * Every function returns the status code: 0 or a positive value from the I/O library on
 * success, a negative value from the I/O library unchanged, or one of the library's own codes
 * named below. Outputs are written only on success. On a simulated instrument (handle below
 * 32) a function returns the result of its simulator twin, which refuses a calc channel index
 * outside 4-7 with 1 and writes nothing (enable, format, range and offset accept any index
 * 0-11; mask generation writes 0 for any index). Aggregates call their single functions in the order given, stop at the first
 * negative status and return it, else return the status of the last call.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_CALC_H
#define VQSCOPE_CALC_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Calc function codes; the operand count is given after each. */
#define VQSCOPE_CALC_ADD 0       /**< "ADD", 2 operands */
#define VQSCOPE_CALC_AVAL 1      /**< "AVAL", 1 */
#define VQSCOPE_CALC_COPY 2      /**< "COPY", 1 */
#define VQSCOPE_CALC_DER 3       /**< "DER", 1 */
#define VQSCOPE_CALC_INT 4       /**< "INT", 1 */
#define VQSCOPE_CALC_INV 5       /**< "INV", 1 */
#define VQSCOPE_CALC_MULT 6      /**< "MULT", 2 */
#define VQSCOPE_CALC_SUBT 7      /**< "SUBT", 2 */
#define VQSCOPE_CALC_LIM 8       /**< "LIM", 1: the limit and mask tests */
#define VQSCOPE_CALC_FFT 9       /**< "TRAN:FREQ", 1; reported as "FTR" */
#define VQSCOPE_CALC_TIME_TRANSFORM 10 /**< "TRAN:TIME", 1; reported as "TTR" */
#define VQSCOPE_CALC_MEAS 11     /**< "MEAS", 1 */
#define VQSCOPE_CALC_HIST 12     /**< "HIST", 1 */
#define VQSCOPE_CALC_NOOP 13     /**< "NOOP", no operand */

/* FFT window codes. Any other code is sent as "HANN". */
#define VQSCOPE_FFT_WINDOW_RECT 0 /**< "RECT" */
#define VQSCOPE_FFT_WINDOW_HAMM 1 /**< "HAMM" */
#define VQSCOPE_FFT_WINDOW_HANN 2 /**< "HANN" */
#define VQSCOPE_FFT_WINDOW_BLAC 3 /**< "BLAC" */
#define VQSCOPE_FFT_WINDOW_FLAT 4 /**< "FLAT" */

/* Display format codes. Any other code is sent as "MLIN". */
#define VQSCOPE_CALC_FORMAT_MLIN 0 /**< "MLIN", magnitude */
#define VQSCOPE_CALC_FORMAT_MLOG 1 /**< "MLOG", log magnitude */
#define VQSCOPE_CALC_FORMAT_PHAS 2 /**< "PHAS", phase */
#define VQSCOPE_CALC_FORMAT_REAL 3 /**< "REAL", real part */
#define VQSCOPE_CALC_FORMAT_IMAG 4 /**< "IMAG", imaginary part */

/* Mask methods: the whole record or only inside the gate. */
#define VQSCOPE_MASK_METHOD_ALL 0 /**< "ALL": the whole record */
#define VQSCOPE_MASK_METHOD_GATE 1 /**< "GATE": only inside the gate */

/* Mask gate kinds of vqscopeM_calculate_mask_test_gate and its query. */
#define VQSCOPE_MASK_GATE_TIME 0       /**< two times, seconds */
#define VQSCOPE_MASK_GATE_POINTS 1     /**< two point numbers */
#define VQSCOPE_MASK_GATE_FREQUENCY 2  /**< two frequencies, hertz */
#define VQSCOPE_MASK_GATE_CURSORS 3    /**< the current cursors, no values */

/** Measurement code that makes a limit test a mask test. */
#define VQSCOPE_MEASUREMENT_MASK 40

/* ---- calc functions ------------------------------------------------------------------- */

/** Sets the function of @p calc and its operands: "<calc>:ADD <first>,<second>" for the
 *  two-operand codes 0, 6, 7, "<calc>:<word> <first>" for the one-operand codes, "<calc>:NOOP"
 *  for 13. All three channels are converted whatever the function uses (-220 outside 0-11);
 *  a @p function above 13 returns -220 and sends nothing. A simulated instrument passes the
 *  arguments to its twin unchecked.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param function a VQSCOPE_CALC_ function code 0-13 (-220 above 13)
 *      @vqcodes{VQSCOPE_CALC} @vqrange{0,13}
 *  @param first first operand channel index 0-11 (converted even when unused)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param second second operand channel index 0-11 (converted even when unused)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; -220 for a function above 13; the simulator
 *      twin's status on a simulated instrument (arguments unchecked)
 *      @vqpair{vqscopeM_single_calculate_function_query} */
VQSCOPE_API int vqscopeM_single_calculate_function(int handle, int calc, unsigned function, int first,
                                                   int second);
/** Reads the function ("<calc>:FUNC?"): the function code and the operand channels. An
 *  operand the reply does not name (one-operand functions, "NOOP") leaves its output
 *  untouched. An operand name that is no channel returns -902 (the first operand may already
 *  be written); an unknown function word returns -902 with @p function untouched. Returns the
 *  status of the reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] function receives the VQSCOPE_CALC_ function code @vqcodes{VQSCOPE_CALC}
 *  @param[out] first receives the first operand (untouched when the reply names none)
 *      @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] second receives the second operand (untouched when the reply names none)
 *      @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -902 for an unknown reply word */
VQSCOPE_API int vqscopeM_single_calculate_function_query(int handle, int calc, int *function, int *first,
                                                         int *second);
/** Display range of @p calc ("<calc>:RANG <range>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param range display range
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure @vqpair{vqscopeM_single_calculate_range_query} */
VQSCOPE_API int vqscopeM_single_calculate_range(int handle, int calc, double range);
/** Reads the display range ("<calc>:RANG?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] range receives the display range
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_calculate_range_query(int handle, int calc, double *range);
/** Display offset of @p calc ("<calc>:OFFS <offset>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param offset display offset
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure @vqpair{vqscopeM_single_calculate_offset_query} */
VQSCOPE_API int vqscopeM_single_calculate_offset(int handle, int calc, double offset);
/** Reads the display offset ("<calc>:OFFS?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] offset receives the display offset
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_calculate_offset_query(int handle, int calc, double *offset);
/** Makes @p calc the FFT of channel @p source ("<calc>:TRAN:FREQ <source>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_fft(int handle, int calc, int source);
/** FFT window ("<calc>:TRAN:FREQ:WIND"), a VQSCOPE_FFT_WINDOW_ code; any other code sends
 *  "HANN" (a simulated instrument stores the code as given).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param window a VQSCOPE_FFT_WINDOW_ code (any other code: "HANN") @vqcodes{VQSCOPE_FFT_WINDOW}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_fft_window_query} */
VQSCOPE_API int vqscopeM_single_calculate_fft_window(int handle, int calc, int window);
/** Reads the FFT window code; an unknown reply word returns -902. Returns the status of the
 *  reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] window receives a VQSCOPE_FFT_WINDOW_ code @vqcodes{VQSCOPE_FFT_WINDOW}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -902 for an unknown reply word */
VQSCOPE_API int vqscopeM_single_calculate_fft_window_query(int handle, int calc, int *window);
/** Makes @p calc the time transform of channel @p source ("<calc>:TRAN:TIME <source>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_time_transform(int handle, int calc, int source);
/** Time-transform length in points ("<calc>:TRAN:TIME:POIN <points>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param points time-transform length in points
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_time_transform_points_query} */
VQSCOPE_API int vqscopeM_single_calculate_time_transform_points(int handle, int calc, int points);
/** Reads the time-transform length ("<calc>:TRAN:TIME:POIN?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] points receives the time-transform length in points
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_time_transform_points_query(int handle, int calc, int *points);
/** Switches @p calc on (1) or off (0) ("<calc> <state>", the state sent as given).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param state 1 on, 0 off (sent as given)
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure @vqpair{vqscopeM_calc_channel_query} */
VQSCOPE_API int vqscopeM_calc_channel_enable(int handle, int calc, int state);
/** Reads whether @p calc is on ("<calc>?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] state receives the calc channel's state
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure */
VQSCOPE_API int vqscopeM_calc_channel_query(int handle, int calc, int *state);
/** Display format ("<calc>:FORM"), a VQSCOPE_CALC_FORMAT_ code; any other code sends "MLIN"
 *  (a simulated instrument stores the code as given).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param format a VQSCOPE_CALC_FORMAT_ code (any other code: "MLIN") @vqcodes{VQSCOPE_CALC_FORMAT}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure @vqpair{vqscopeM_calc_channel_format_query} */
VQSCOPE_API int vqscopeM_calc_channel_format(int handle, int calc, int format);
/** Reads the display format code; an unknown reply word returns -902. Returns the status of
 *  the reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] format receives a VQSCOPE_CALC_FORMAT_ code @vqcodes{VQSCOPE_CALC_FORMAT}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; -902 for an unknown reply word */
VQSCOPE_API int vqscopeM_calc_channel_format_query(int handle, int calc, int *format);
/** Vertical position of @p calc ("<calc>:POS <position>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param position vertical position
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_calculate_position_query} */
VQSCOPE_API int vqscopeM_calculate_position(int handle, int calc, double position);
/** Reads the vertical position ("<calc>:POS?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] position receives the vertical position
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_calculate_position_query(int handle, int calc, double *position);
/** Recalculates @p calc now ("<calc>:IMM"). A simulated instrument returns 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 0 when simulated */
VQSCOPE_API int vqscopeM_calculate_immediate(int handle, int calc);
/** Clears the measurement statistics of @p calc ("<calc>:MEAS:CLE"). A simulated instrument
 *  returns 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 0 when simulated */
VQSCOPE_API int vqscopeM_calculate_measure_clear(int handle, int calc);
/** Source channel of the measurement of @p calc ("<calc>:MEAS <source>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_measure_source_query} */
VQSCOPE_API int vqscopeM_single_calculate_measure_source(int handle, int calc, int source);
/** Reads the measurement source ("<calc>:MEAS?"); a reply that is no channel returns -902.
 *  Returns 0 on success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the source channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0; -902 for an unknown reply word; -220 for a channel index outside 0-11; a negative I/O
 *      status on failure; 1 from the simulator for a calc index outside 4-7 */
VQSCOPE_API int vqscopeM_single_calculate_measure_source_query(int handle, int calc, int *source);
/** Measurement of @p calc ("<calc>:MEAS:TYPE <keyword>"); -220 for a code outside 0-40.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -220 for a code outside 0-40 @vqpair{vqscopeM_single_calculate_measure_type_query} */
VQSCOPE_API int vqscopeM_single_calculate_measure_type(int handle, int calc, int measurement);
/** Reads the measurement code ("<calc>:MEAS:TYPE?"); a reply that is no measurement keyword
 *  returns -902. Returns 0 on success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] measurement receives the measurement code @vqcodes{VQSCOPE_MEASUREMENT}
 *  @return 0; -902 for an unknown reply word; -220 for a channel index outside 0-11; a negative I/O
 *      status on failure; 1 from the simulator for a calc index outside 4-7 */
VQSCOPE_API int vqscopeM_single_calculate_measure_type_query(int handle, int calc, int *measurement);

/* ---- calc aggregates ---------------------------------------------------------------------- */

/** vqscopeM_single_calculate_function, then, only when @p scale is non-zero,
 *  vqscopeM_single_calculate_range and vqscopeM_single_calculate_offset.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param function a VQSCOPE_CALC_ function code 0-13 (-220 above 13)
 *      @vqcodes{VQSCOPE_CALC} @vqrange{0,13}
 *  @param first first operand channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param second second operand channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param scale non-zero: also set @p range and @p offset
 *  @param range display range (sent only when @p scale is non-zero)
 *  @param offset display offset (sent only when @p scale is non-zero)
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_function_query} */
VQSCOPE_API int vqscopeM_calculate_function(int handle, int calc, int function, int first, int second,
                                            int scale, double range, double offset);
/** Function query, range query, offset query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] function receives the VQSCOPE_CALC_ function code @vqcodes{VQSCOPE_CALC}
 *  @param[out] first receives the first operand channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] second receives the second operand channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] range receives the display range
 *  @param[out] offset receives the display offset
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_function_query(int handle, int calc, int *function, int *first,
                                                  int *second, double *range, double *offset);
/** Window first (vqscopeM_single_calculate_fft_window), then vqscopeM_single_calculate_fft.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param window a VQSCOPE_FFT_WINDOW_ code (any other code: "HANN") @vqcodes{VQSCOPE_FFT_WINDOW}
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_fft_query} */
VQSCOPE_API int vqscopeM_calculate_fft(int handle, int calc, int source, int window);
/** Function query (its first operand is written to @p source; the function need not be an
 *  FFT), then the window query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the function's first operand @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] window receives a VQSCOPE_FFT_WINDOW_ code @vqcodes{VQSCOPE_FFT_WINDOW}
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_fft_query(int handle, int calc, int *source, int *window);
/** Points first (vqscopeM_single_calculate_time_transform_points), then
 *  vqscopeM_single_calculate_time_transform.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param points time-transform length in points
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_time_transform_query} */
VQSCOPE_API int vqscopeM_calculate_time_transform(int handle, int calc, int source, int points);
/** Function query (its first operand is written to @p source), then the points query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the function's first operand @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] points receives the time-transform length in points
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_time_transform_query(int handle, int calc, int *source, int *points);
/** Measurement source, then measurement type.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source measurement source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_measurement_query} */
VQSCOPE_API int vqscopeM_calculate_measurement(int handle, int calc, int source, int measurement);
/** Measurement source query, then measurement type query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the measurement source channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] measurement receives the measurement code @vqcodes{VQSCOPE_MEASUREMENT}
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_measurement_query(int handle, int calc, int *source, int *measurement);

/* ---- limit tests ---------------------------------------------------------------------- */

/** Makes @p calc a limit test of channel @p source ("<calc>:LIM <source>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_limit_test(int handle, int calc, int source);
/** Quantity tested ("<calc>:LIM:MEAS <keyword>"); -220 for a code outside 0-40; 40 ("MASK")
 *  makes it a mask test.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param measurement measurement code 0-40 (-220 otherwise); 40 makes a mask test
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -220 for a code outside 0-40
 *      @vqpair{vqscopeM_single_calculate_limit_test_measurement_query} */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_measurement(int handle, int calc, int measurement);
/** Reads the quantity tested ("<calc>:LIM:MEAS?"); a reply that is no measurement keyword
 *  returns -902. Returns 0 on success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] measurement receives the measurement code @vqcodes{VQSCOPE_MEASUREMENT}
 *  @return 0; -902 for an unknown reply word; -220 for a channel index outside 0-11; a negative I/O
 *      status on failure; 1 from the simulator for a calc index outside 4-7 */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_measurement_query(int handle, int calc,
                                                                       int *measurement);
/** Lower limit ("<calc>:LIM:LOW <limit>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param limit limit value in the tested quantity's unit
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_limit_test_lower_limit_query} */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_lower_limit(int handle, int calc, double limit);
/** Reads the lower limit ("<calc>:LIM:LOW?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] limit receives the limit value
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_lower_limit_query(int handle, int calc, double *limit);
/** Upper limit ("<calc>:LIM:UPP <limit>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param limit limit value in the tested quantity's unit
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_limit_test_upper_limit_query} */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_upper_limit(int handle, int calc, double limit);
/** Reads the upper limit ("<calc>:LIM:UPP?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] limit receives the limit value
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_limit_test_upper_limit_query(int handle, int calc, double *limit);
/** Instrument-wide limit number of the limit and mask tests ("CALC:LIM:NUMB", sent as
 *  unsigned).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param number limit number, sent as unsigned
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0
 *      @vqpair{vqscopeM_single_calculate_limit_number_query} */
VQSCOPE_API int vqscopeM_single_calculate_limit_number(int handle, int number);
/** Reads the limit number ("CALC:LIM:NUMB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] number receives the limit number
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0 */
VQSCOPE_API int vqscopeM_single_calculate_limit_number_query(int handle, int *number);
/** Verdict of the test on @p calc ("<calc>:LIM:FAIL?"): 1 failed, 0 passed. A simulated
 *  instrument returns 1 and writes nothing for a mask test.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] failed receives 1 failed, 0 passed
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; 1 from the simulator for a mask test */
VQSCOPE_API int vqscopeM_calculate_limit_test_fail(int handle, int calc, int *failed);
/** Report of the test on @p calc ("<calc>:LIM:REP?"): the number of results tested, the
 *  number of failures and five statistics of the tested quantity, passed on in the
 *  instrument's order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] tested receives the number of results tested
 *  @param[out] failures receives the number of failures
 *  @param[out] stat1 receives the first statistic
 *  @param[out] stat2 receives the second statistic
 *  @param[out] stat3 receives the third statistic
 *  @param[out] stat4 receives the fourth statistic
 *  @param[out] stat5 receives the fifth statistic
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_calculate_limit_test_report(int handle, int calc, unsigned *tested,
                                                     unsigned *failures, double *stat1, double *stat2,
                                                     double *stat3, double *stat4, double *stat5);
/** Clears the results of the test on @p calc ("<calc>:LIM:CLE"). A simulated instrument
 *  returns 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 0 when simulated */
VQSCOPE_API int vqscopeM_calculate_limit_test_clear(int handle, int calc);
/** Limit-test event, read from the operation status register with
 *  vqscopeM_single_operation_register_query: @p flag is 1 when bit 10 (1024) is set on model
 *  0x12000101, bit 9 (512) on every other hardware model, else 0. A simulated instrument writes
 *  1 whenever the register read succeeds. Returns the register read's status; on its failure
 *  @p flag is untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] flag receives 1 when the limit-test bit is set, else 0
 *  @return the operation register read's status (0 or positive), or its negative status */
VQSCOPE_API int vqscopeM_calculate_limit_test_event(int handle, int *flag);

/** vqscopeM_single_calculate_limit_test, the measurement, the lower limit, the upper limit,
 *  the limit number.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param measurement measurement code 0-40 (-220 otherwise)
 *      @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @param lower lower limit
 *  @param upper upper limit
 *  @param number limit number, sent as unsigned
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_limit_test_query} */
VQSCOPE_API int vqscopeM_calculate_limit_test(int handle, int calc, int source, int measurement, double lower,
                                              double upper, int number);
/** Function query (its first operand is written to @p source), then the measurement, lower
 *  limit, upper limit and limit number queries.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the function's first operand @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] measurement receives the measurement code @vqcodes{VQSCOPE_MEASUREMENT}
 *  @param[out] lower receives the lower limit
 *  @param[out] upper receives the upper limit
 *  @param[out] number receives the limit number
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_limit_test_query(int handle, int calc, int *source, int *measurement,
                                                    double *lower, double *upper, int *number);

/* ---- mask tests ----------------------------------------------------------------------- */

/** Channel holding the lower mask ("<calc>:LIM:MASK:LOW <reference>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param reference channel index 0-11 holding the mask @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_mask_test_lower_reference_query} */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_lower_reference(int handle, int calc, int reference);
/** Reads the lower mask channel; a reply that is no channel returns -902. Returns 0 on
 *  success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] reference receives the mask channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0; -902 for an unknown reply word; -220 for a channel index outside 0-11; a negative I/O
 *      status on failure; 1 from the simulator for a calc index outside 4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_lower_reference_query(int handle, int calc,
                                                                          int *reference);
/** Channel holding the upper mask ("<calc>:LIM:MASK:UPP <reference>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param reference channel index 0-11 holding the mask @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_mask_test_upper_reference_query} */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_upper_reference(int handle, int calc, int reference);
/** Reads the upper mask channel; a reply that is no channel returns -902. Returns 0 on
 *  success.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] reference receives the mask channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0; -902 for an unknown reply word; -220 for a channel index outside 0-11; a negative I/O
 *      status on failure; 1 from the simulator for a calc index outside 4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_upper_reference_query(int handle, int calc,
                                                                          int *reference);
/** Mask method ("<calc>:LIM:MASK:METH"): VQSCOPE_MASK_METHOD_ALL or _GATE; any other value
 *  returns -902 and sends nothing, on simulated instruments too.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param method VQSCOPE_MASK_METHOD_ALL or VQSCOPE_MASK_METHOD_GATE (-902 otherwise)
 *      @vqcodes{VQSCOPE_MASK_METHOD}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -902 for a method other than 0 or 1 (nothing sent, simulated too)
 *      @vqpair{vqscopeM_calculate_mask_test_method_query} */
VQSCOPE_API int vqscopeM_calculate_mask_test_method(int handle, int calc, int method);
/** Reads the mask method; an unknown reply word returns -902. Returns the status of the
 *  reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] method receives a VQSCOPE_MASK_METHOD_ code @vqcodes{VQSCOPE_MASK_METHOD}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -902 for an unknown reply word */
VQSCOPE_API int vqscopeM_calculate_mask_test_method_query(int handle, int calc, int *method);
/** Mask gate by times in seconds ("<calc>:LIM:MASK:GATE <start>,<stop>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param start gate start time in seconds @vqunit{s}
 *  @param stop gate stop time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_mask_test_gate_time_query} */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_time(int handle, int calc, double start,
                                                              double stop);
/** Reads the mask gate times ("<calc>:LIM:MASK:GATE?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] start receives the gate start time in seconds @vqunit{s}
 *  @param[out] stop receives the gate stop time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_time_query(int handle, int calc, double *start,
                                                                    double *stop);
/** Mask gate by point numbers ("<calc>:LIM:MASK:GATE:POIN <first>,<last>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param first first gate point number
 *  @param last last gate point number
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_mask_test_gate_points_query} */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_points(int handle, int calc, unsigned first,
                                                                unsigned last);
/** Reads the mask gate points ("<calc>:LIM:MASK:GATE:POIN?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] first receives the first gate point number
 *  @param[out] last receives the last gate point number
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_points_query(int handle, int calc, unsigned *first,
                                                                      unsigned *last);
/** Mask gate by frequencies in hertz ("<calc>:LIM:MASK:GATE:FREQ <lower>,<upper>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param lower lower gate frequency in hertz @vqunit{Hz}
 *  @param upper upper gate frequency in hertz @vqunit{Hz}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 @vqpair{vqscopeM_single_calculate_mask_test_gate_frequency_query} */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_frequency(int handle, int calc, double lower,
                                                                   double upper);
/** Reads the mask gate frequencies ("<calc>:LIM:MASK:GATE:FREQ?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] lower receives the lower gate frequency in hertz @vqunit{Hz}
 *  @param[out] upper receives the upper gate frequency in hertz @vqunit{Hz}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_frequency_query(int handle, int calc,
                                                                         double *lower, double *upper);
/** Mask gate at the current cursors ("<calc>:LIM:MASK:GATE:CURS").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_cursors(int handle, int calc);
/** Instrument-wide horizontal mask offset ("CALC:LIM:MASK:HDEL <offset>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param offset horizontal mask offset
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0
 *      @vqpair{vqscopeM_calculate_mask_test_horizontal_offset_query} */
VQSCOPE_API int vqscopeM_calculate_mask_test_horizontal_offset(int handle, double offset);
/** Reads the horizontal mask offset ("CALC:LIM:MASK:HDEL?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] offset receives the horizontal mask offset
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0 */
VQSCOPE_API int vqscopeM_calculate_mask_test_horizontal_offset_query(int handle, double *offset);
/** Instrument-wide vertical mask offset ("CALC:LIM:MASK:VDEL <offset>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param offset vertical mask offset
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0
 *      @vqpair{vqscopeM_calculate_mask_test_vertical_offset_query} */
VQSCOPE_API int vqscopeM_calculate_mask_test_vertical_offset(int handle, double offset);
/** Reads the vertical mask offset ("CALC:LIM:MASK:VDEL?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] offset receives the vertical mask offset
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      (instrument-wide; no channel); simulated: 0 */
VQSCOPE_API int vqscopeM_calculate_mask_test_vertical_offset_query(int handle, double *offset);
/** Lets the instrument generate the masks of @p calc ("<calc>:LIM:MASK:AUT?") and writes its
 *  result. The reply time-out is switched off for this long query and the saved setting is
 *  restored on every path, also when the query or its reply fails. Returns the status of the
 *  reply. A simulated instrument writes 0 and generates nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] result receives the instrument's result (0 when simulated)
 *  @return the reply's status; -220 for a channel index outside 0-11; a negative I/O status on
 *      failure */
VQSCOPE_API int vqscopeM_calculate_mask_test_generate_masks(int handle, int calc, int *result);

/** vqscopeM_single_calculate_limit_test, the limit measurement 40 ("MASK"), the lower and
 *  upper mask channels, the limit number.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source source channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param lower_reference channel index 0-11 holding the lower mask
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param upper_reference channel index 0-11 holding the upper mask
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param number limit number, sent as unsigned
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) @vqpair{vqscopeM_calculate_mask_test_query} */
VQSCOPE_API int vqscopeM_calculate_mask_test(int handle, int calc, int source, int lower_reference,
                                             int upper_reference, int number);
/** Function query (its first operand is written to @p source), then the lower mask, upper
 *  mask and limit number queries.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] source receives the function's first operand @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] lower_reference receives the lower mask channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] upper_reference receives the upper mask channel index @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] number receives the limit number
 *  @return the last call's status, or the first negative status (-220, -902 or 1 as for the single
 *      calls) */
VQSCOPE_API int vqscopeM_calculate_mask_test_query(int handle, int calc, int *source, int *lower_reference,
                                                   int *upper_reference, int *number);
/** Sets the mask gate by @p kind (VQSCOPE_MASK_GATE_): times, points (each value truncated
 *  toward zero; the low 32 bits of the integer are sent, 0 for a value that is not a finite
 *  number within 64 bits), frequencies, or the cursors (values unused). Any other kind returns
 *  -220 and sends nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param kind a VQSCOPE_MASK_GATE_ kind (-220 otherwise) @vqcodes{VQSCOPE_MASK_GATE}
 *  @param first start time, first point or lower frequency (unused for cursors)
 *  @param second stop time, last point or upper frequency (unused for cursors)
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7; -220 for an unknown @p kind (nothing sent)
 *      @vqpair{vqscopeM_calculate_mask_test_gate_query} */
VQSCOPE_API int vqscopeM_calculate_mask_test_gate(int handle, int calc, int kind, double first, double second);
/** Reads the mask gate by @p kind: points (as doubles), frequencies, and the times for every
 *  other kind (cursors and unknown kinds included).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param calc calc channel index 0-11 (normally 4-7, "CALC1".."CALC4")
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param kind a VQSCOPE_MASK_GATE_ kind; points and frequencies as such, every other kind times
 *      @vqcodes{VQSCOPE_MASK_GATE}
 *  @param[out] first receives the start time, first point or lower frequency
 *  @param[out] second receives the stop time, last point or upper frequency
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); a negative I/O status on failure; 1 from the simulator for a calc index outside
 *      4-7 */
VQSCOPE_API int vqscopeM_calculate_mask_test_gate_query(int handle, int calc, int kind, double *first,
                                                        double *second);

#ifdef __cplusplus
}
#endif
#endif
