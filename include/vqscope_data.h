/** @file
 * vqscope_data.h - acquisition control, transfer formats, the waveform preamble and the
 * reference channel settings. Part of the vqscope driver interface; include <vqscope.h>.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_DATA_H
#define VQSCOPE_DATA_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every function returns the status code: 0 or a positive value from the I/O library on
 * success, a negative value from the I/O library unchanged, or one of the library's own codes
 * named below. Outputs are written only on success. */

/* ---- acquisition control -------------------------------------------------------------- */

/** Starts an acquisition ("INIT"). A simulated instrument returns 0 and does nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated @vqpair{vqscopeM_initiate_query} */
VQSCOPE_API int vqscopeM_initiate(int handle);
/** Aborts the acquisition in progress ("ABOR" through the I/O library's abort operation).
 *  A simulated instrument returns 0 and does nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_abort(int handle);
/** Forces a trigger ("*TRG"). A simulated instrument returns 0 and does nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_soft_trigger(int handle);
/** Forces a main trigger event ("TRIG:IMM"). A simulated instrument returns 0 and does
 *  nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_soft_trigger_a(int handle);
/** Arms the instrument by software ("ARM %d"); @p value is passed on unchanged.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value arm value, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_soft_arm(int handle, int value);
/** Arm state ("ARM?") into @p state.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the arm state
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_arm_state_query(int handle, int *state);
/** Running state ("INIT?") into @p running: 1 while an acquisition is in progress.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] running receives 1 while an acquisition runs, else 0
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_initiate_query(int handle, int *running);
/** Writes 1 to @p complete when the running state is 0, else 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] complete receives 1 when no acquisition runs, else 0
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_capture_complete_query(int handle, int *complete);
/** Writes 1 to @p triggered when bit 8 (256) of the operation status register is set,
 *  else 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] triggered receives 1 when a trigger occurred, else 0
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_event_query(int handle, int *triggered);
/** Time stamp of the last trigger ("TRIG:TIM?") into @p timestamp.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] timestamp receives the time stamp of the last trigger
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_timestamp(int handle, double *timestamp);
/** Starts an acquisition and waits, polling "INIT?" every 50 ms, until it no longer runs
 *  (running state other than 1) or @p limit whole seconds have passed; -1 waits without
 *  limit, 0 or any other negative value polls once. Running out of time is not an error:
 *  returns the status of the last reply (ask vqscopeM_capture_complete_query afterwards).
 *  A simulated instrument returns 0 at once.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param limit time limit in whole seconds; -1 no limit; 0 or another negative value polls once
 *  @return the last reply's status (also when time runs out), or a negative I/O status; 0 at once
 *      when simulated */
VQSCOPE_API int vqscopeM_capture_waveform(int handle, int limit);

/* ---- transfer formats ----------------------------------------------------------------- */

/* Number format codes (extension: names of the codes vqscopeM_format_data takes). */
#define VQSCOPE_NUMBER_FORMAT_INT  0 /**< "INT" (any value but 1) */
#define VQSCOPE_NUMBER_FORMAT_REAL 1 /**< "REAL" */

/** Selects the transfer format ("FORM:DATA"): @p number_format 1 is "REAL", every other
 *  value "INT"; @p bits is sent unchanged (8, 16, 32 for "INT", 32, 64 for "REAL").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param number_format 1 "REAL", any other value "INT" @vqcodes{VQSCOPE_NUMBER_FORMAT}
 *  @param bits bits per value, sent unchanged (8, 16, 32 for INT; 32, 64 for REAL)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_format_data_query} */
VQSCOPE_API int vqscopeM_format_data(int handle, int number_format, int bits);
/** Reads the transfer format: @p number_format 0 ("INT") or 1 ("REAL") and @p bits. The bits
 *  are written even when the format word is unknown, which returns -902 with
 *  @p number_format unchanged.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] number_format receives 0 ("INT") or 1 ("REAL") @vqcodes{VQSCOPE_NUMBER_FORMAT}
 *  @param[out] bits receives the bits per value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown format word (@p bits still written) */
VQSCOPE_API int vqscopeM_format_data_query(int handle, int *number_format, int *bits);
/** Sets the two precision values ("FORM:PREC"), passed on unchanged.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param first first precision value, sent unchanged
 *  @param second second precision value, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_format_precision_query} */
VQSCOPE_API int vqscopeM_format_precision(int handle, uint16_t first, uint16_t second);
/** Reads the two precision values ("FORM:PREC?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] first receives the first precision value
 *  @param[out] second receives the second precision value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_format_precision_query(int handle, uint16_t *first, uint16_t *second);
/* Interpolation codes (extension: names of the codes vqscopeM_interpolation takes). */
#define VQSCOPE_INTERPOLATION_ZERO 0 /**< "ZERO" */
#define VQSCOPE_INTERPOLATION_FIRS 1 /**< "FIRS" (any value but 0 and 2) */
#define VQSCOPE_INTERPOLATION_SINC 2 /**< "SINC" */

/** Sets the interpolation ("FORM:INT"): 0 "ZERO", 2 "SINC", every other value "FIRS".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mode 0 "ZERO", 2 "SINC", any other value "FIRS" @vqcodes{VQSCOPE_INTERPOLATION}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_interpolation_query} */
VQSCOPE_API int vqscopeM_interpolation(int handle, int mode);
/** Reads the interpolation: 0 "ZERO", 1 "FIRS", 2 "SINC"; -902 for any other reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mode receives 0 ("ZERO"), 1 ("FIRS") or 2 ("SINC") @vqcodes{VQSCOPE_INTERPOLATION}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for any
 *      other reply */
VQSCOPE_API int vqscopeM_interpolation_query(int handle, int *mode);

/* ---- waveform preamble ---------------------------------------------------------------- */

/** Reads the preamble of @p channel (0-11) ("TRAC:PRE?"): the record kind (its low byte 16
 *  marks codes scaled by the channel's display format; 0 on a simulated instrument means no
 *  waveform), the point count, an attribute carried for the instrument, the time between
 *  points and of the first point in seconds, and the volts per code and volts of code 0.
 *  Time of point i: i * x_increment + x_origin. Volts of an integer code:
 *  y_origin + y_increment * code. Returns -220 for a channel outside 0-11, sending nothing.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] kind receives the record kind (low byte 16: codes scaled by the display format)
 *  @param[out] points receives the number of points
 *  @param[out] attribute receives the attribute, carried for the instrument
 *  @param[out] x_increment receives the time between points in seconds @vqunit{s}
 *  @param[out] x_origin receives the time of the first point in seconds @vqunit{s}
 *  @param[out] y_increment receives the volts per code @vqunit{V}
 *  @param[out] y_origin receives the volts of code 0 @vqunit{V}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_read_waveform_preamble(int handle, int channel, int *kind,
                                                uint32_t *points, int *attribute,
                                                double *x_increment, double *x_origin,
                                                double *y_increment, double *y_origin);

/* ---- reference channels -----------------------------------------------------------------
 * @p channel is a channel index 0-11, normally 8-11 ("REF1".."REF4"); inputs and calc
 * channels are addressed the same way. A channel outside 0-11 returns -220, sending nothing. */

/** Switches the channel's display on (1) or off (0).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param state 1 on, 0 off
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_reference_query} */
VQSCOPE_API int vqscopeM_reference_enable(int handle, int channel, int state);
/** Reads the channel's display state.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] state receives the display state
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_reference_query(int handle, int channel, int *state);
/** Sets the channel's vertical range in volts.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param range vertical range in volts @vqunit{V}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_reference_range_query} */
VQSCOPE_API int vqscopeM_reference_range(int handle, int channel, double range);
/** Reads the channel's vertical range in volts.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] range receives the vertical range in volts @vqunit{V}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_reference_range_query(int handle, int channel, double *range);
/** Sets the channel's vertical offset in volts.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param offset vertical offset in volts @vqunit{V}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_reference_offset_query} */
VQSCOPE_API int vqscopeM_reference_offset(int handle, int channel, double offset);
/** Reads the channel's vertical offset in volts.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] offset receives the vertical offset in volts @vqunit{V}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_reference_offset_query(int handle, int channel, double *offset);
/** Sets the channel's vertical position (a fraction of the screen).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param position vertical position, a fraction of the screen
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_reference_position_query} */
VQSCOPE_API int vqscopeM_reference_position(int handle, int channel, double position);
/** Reads the channel's vertical position.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] position receives the vertical position
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_reference_position_query(int handle, int channel, double *position);
/** Sets the display format: 0 magnitude "MLIN", 1 log magnitude "MLOG", 2 phase "PHAS",
 *  3 real part "REAL", 4 imaginary part "IMAG"; any other value sends "MLIN".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param format display format code 0-4 (any other value: "MLIN")
 *      @vqcodes{VQSCOPE_CALC_FORMAT} @vqrange{0,4}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_reference_format_query} */
VQSCOPE_API int vqscopeM_reference_format(int handle, int channel, int format);
/** Reads the display format (codes as vqscopeM_reference_format); -902 for another reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, normally 8-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] format receives the display format code 0-4 @vqcodes{VQSCOPE_CALC_FORMAT}
 *  @return 0 or a positive I/O status; -220 for a channel outside 0-11 (nothing sent); a negative
 *      I/O status on failure; -902 for an unknown reply */
VQSCOPE_API int vqscopeM_reference_format_query(int handle, int channel, int *format);

#ifdef __cplusplus
}
#endif
#endif
