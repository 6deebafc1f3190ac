/** @file
 * vqscope_trigger.h - main trigger, second (B) trigger, video, pattern and pulse-width
 * triggering, external trigger input and the fiducial marker.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Trigger source codes (vqscopeM_trigger_source_int_to_string): 0-7 "TTLT0".."TTLT7",
 * 8-9 "ECLT0", "ECLT1", 10-13 "INP1".."INP4", 14 "EXT", 15 "STAR", 16 "MAN", 17 "PATT",
 * 18 "IMM". Only the inputs (10-13) and the external input (14) have a trigger level and a
 * noise rejection of their own.
 *
 * Every function returns 0 or a positive value on success and a negative status on failure:
 * -220 a code argument outside its table, -902 a reply that matches no keyword, any other
 * negative value from the I/O library. Outputs are left untouched on failure. On a simulated
 * instrument (handle below 32) the simulator answers and may refuse with 1 (see
 * vqscopesim_trigger.h).
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_TRIGGER_H
#define VQSCOPE_TRIGGER_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Trigger types of vqscopeM_single_trigger_type ("TRIG:TYPE"). Any value not listed is
 * sent as "EDGE". */
#define VQSCOPE_TRIGGER_TYPE_EDGE 0   /**< "EDGE" */
#define VQSCOPE_TRIGGER_TYPE_IN 1     /**< "IN" */
#define VQSCOPE_TRIGGER_TYPE_OUT 2    /**< "OUT" */
#define VQSCOPE_TRIGGER_TYPE_LTH 3    /**< "LTH" */
#define VQSCOPE_TRIGGER_TYPE_GTH 4    /**< "GTH" */
#define VQSCOPE_TRIGGER_TYPE_EQU 5    /**< "EQU" */
#define VQSCOPE_TRIGGER_TYPE_NEQ 6    /**< "NEQ" */
#define VQSCOPE_TRIGGER_TYPE_GLIT 7   /**< "GLIT" */
#define VQSCOPE_TRIGGER_TYPE_VIDEO 255 /**< "VID" */

/* Slopes of the main and B trigger: 1 is "NEG", every other value is sent as "POS". */
#define VQSCOPE_TRIGGER_SLOPE_POSITIVE 0 /**< "POS" */
#define VQSCOPE_TRIGGER_SLOPE_NEGATIVE 1 /**< "NEG" */

/* Video standards: 0 "PAL", 1 "NTSC", 2 "SEC"; every other value is sent as "PAL". */
#define VQSCOPE_TRIGGER_VIDEO_PAL 0 /**< "PAL" */
#define VQSCOPE_TRIGGER_VIDEO_NTSC 1 /**< "NTSC" */
#define VQSCOPE_TRIGGER_VIDEO_SECAM 2 /**< "SEC" */

/* ---- main trigger: single settings -------------------------------------------------- */

/** Selects the main trigger source ("TRIG:SOUR"). @p source 0-18; -220 otherwise, on every
 *  kind of instrument.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @return 0 or a positive I/O status; -220 for a source outside 0-18 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_single_trigger_source_query} */
VQSCOPE_API int vqscopeM_single_trigger_source(int handle, int source);
/** Reads the main trigger source code. Returns 0, or -902 for a reply that names no
 *  trigger source.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @return 0; -902 for a reply that names no trigger source; a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_source_query(int handle, int *source);

/** Sets the trigger level in volts of source @p source: "TRIG:INP<n>:LEV" for 10-13,
 *  "TRIG:EXT:LEV" for 14. Any other source has no level: nothing is sent and 0 returned
 *  (the simulator refuses it with 1).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code; only 10-14 have a level
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{10,14}
 *  @param level trigger level in volts @vqunit{V}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 for a source
 *      without a level (1 from the simulator) @vqpair{vqscopeM_single_trigger_level_query} */
VQSCOPE_API int vqscopeM_single_trigger_level(int handle, int source, double level);
/** Reads the trigger level of source @p source (10-14). Any other source writes 0.0 and
 *  returns 0 without asking the instrument (the simulator writes 0.0 and returns 1).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code; only 10-14 have a level
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{10,14}
 *  @param[out] level receives the level in volts (0.0 for a source without one) @vqunit{V}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 for a source
 *      without a level (1 from the simulator) */
VQSCOPE_API int vqscopeM_single_trigger_level_query(int handle, int source, double *level);

/** Sets the main trigger slope ("TRIG:SLOP"): 1 negative, any other value positive.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param slope 1 negative, any other value positive (VQSCOPE_TRIGGER_SLOPE_)
 *      @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_slope_query} */
VQSCOPE_API int vqscopeM_single_trigger_slope(int handle, int slope);
/** Reads the main trigger slope: 0 positive, 1 negative; -902 for any other reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] slope receives 0 (positive) or 1 (negative) @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return 0 or a positive I/O status; -902 for a reply that matches no keyword; a negative I/O
 *      status on failure */
VQSCOPE_API int vqscopeM_single_trigger_slope_query(int handle, int *slope);

/** Sets the trigger type ("TRIG:TYPE"), one of VQSCOPE_TRIGGER_TYPE_*; any other value is
 *  sent as "EDGE".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param type a VQSCOPE_TRIGGER_TYPE_ code (any other value: "EDGE")
 *      @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_type_query} */
VQSCOPE_API int vqscopeM_single_trigger_type(int handle, int type);
/** Reads the trigger type (VQSCOPE_TRIGGER_TYPE_*); -902 for any other reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] type receives a VQSCOPE_TRIGGER_TYPE_ code @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @return 0 or a positive I/O status; -902 for a reply that matches no keyword; a negative I/O
 *      status on failure */
VQSCOPE_API int vqscopeM_single_trigger_type_query(int handle, int *type);

/** Sets the trigger holdoff in seconds ("TRIG:HOLD").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param holdoff holdoff in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_holdoff_query} */
VQSCOPE_API int vqscopeM_single_trigger_holdoff(int handle, double holdoff);
/** Reads the trigger holdoff in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] holdoff receives the holdoff in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_holdoff_query(int handle, double *holdoff);

/** Sets the number of trigger events to wait for ("TRIG:ECO").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param count number of trigger events to wait for
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_event_count_query} */
VQSCOPE_API int vqscopeM_single_trigger_event_count(int handle, int count);
/** Reads the trigger event count (the instrument replies unsigned).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the event count
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_event_count_query(int handle, int *count);

/** Sets the external trigger input's impedance in ohms ("TRIG:EXT:IMP").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param impedance impedance in ohms @vqunit{Ohm}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_impedance_query} */
VQSCOPE_API int vqscopeM_single_trigger_impedance(int handle, double impedance);
/** Reads the external trigger input's impedance in ohms.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] impedance receives the impedance in ohms @vqunit{Ohm}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_impedance_query(int handle, double *impedance);

/** Switches noise rejection of source @p source on (1) or off (0): "TRIG:INP<n>:NREJ" for
 *  10-13, "TRIG:EXT:NREJ" for 14. Any other source sends nothing and returns 0 (the
 *  simulator refuses it with 1).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code; only 10-14 have noise rejection
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{10,14}
 *  @param state 1 on, 0 off
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 for another
 *      source (1 from the simulator) @vqpair{vqscopeM_trigger_noise_rejection_state_query} */
VQSCOPE_API int vqscopeM_trigger_noise_rejection_state(int handle, int source, int state);
/** Reads the noise rejection state of source @p source (10-14). Any other source returns 0
 *  and leaves @p state unchanged (the simulator refuses it with 1).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code; only 10-14 have noise rejection
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{10,14}
 *  @param[out] state receives the state read
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 for another
 *      source (1 from the simulator) */
VQSCOPE_API int vqscopeM_trigger_noise_rejection_state_query(int handle, int source, int *state);

/** Sets the glitch trigger's lower time limit in seconds ("TRIG:GLIT:LLIM").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param limit time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_trigger_glitch_limit_query} */
VQSCOPE_API int vqscopeM_trigger_glitch_limit(int handle, double limit);
/** Reads the glitch trigger's lower time limit in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] limit receives the time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_glitch_limit_query(int handle, double *limit);

/** Reads the analog trigger location ("TRIG:ALOC?"); a simulated instrument gives 0.5.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] location receives the analog trigger location (0.5 when simulated)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_analog_location_query(int handle, double *location);

/* ---- fiducial marker (models 0x12000101, 0x12000102, 0x12010201, 0x12010202 and
 * 0x12010204; every other hardware model sends nothing, returns 0 and leaves the output
 * unchanged) -------------------------------------------------------------------------- */

/** Selects the fiducial source ("TRIG:FID:SOUR"). @p source 0-18; -220 otherwise on the
 *  models with a fiducial.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @return 0 or a positive I/O status; -220 for a source outside 0-18 on the models with a
 *      fiducial; 0 on other models; a negative I/O status on failure
 *      @vqpair{vqscopeM_fiducial_source_query} */
VQSCOPE_API int vqscopeM_fiducial_source(int handle, int source);
/** Reads the fiducial source code. Returns 0, or -902 for a reply that names no trigger
 *  source.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @return 0; -902 for a reply that names no trigger source; a negative I/O status on failure; 0 on
 *      models without a fiducial */
VQSCOPE_API int vqscopeM_fiducial_source_query(int handle, int *source);
/** Switches the fiducial of the input of @p channel on or off ("INP<n>:FID"). The channel
 *  index 0-11 is taken mod 4 (INP1, CALC1 and REF1 all give input 1); the simulator refuses
 *  a channel it has no input for with 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, taken mod 4 (input 1-4)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param state 1 on, 0 off
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 on models
 *      without a fiducial; 1 from the simulator for a channel it has no input for
 *      @vqpair{vqscopeM_fiducial_state_query} */
VQSCOPE_API int vqscopeM_fiducial_state(int handle, int channel, int state);
/** Reads the fiducial state of the input of @p channel (as vqscopeM_fiducial_state).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, taken mod 4 (input 1-4)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] state receives the state read
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 on models
 *      without a fiducial; 1 from the simulator for a channel it has no input for */
VQSCOPE_API int vqscopeM_fiducial_state_query(int handle, int channel, int *state);

/* ---- main trigger: aggregates (stop at the first negative status; otherwise return the
 * status of the last call) ------------------------------------------------------------ */

/** Edge trigger: level (@p source, @p level), type "EDGE", source, slope - in this order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code 0-18 (-220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param level trigger level in volts (sent for sources 10-14 only) @vqunit{V}
 *  @param slope 1 negative, any other value positive (VQSCOPE_TRIGGER_SLOPE_)
 *      @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_query} */
VQSCOPE_API int vqscopeM_trigger(int handle, int source, double level, int slope);
/** Reads source, slope, the level of the source just read, and type - in this order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @param[out] level receives the trigger level in volts @vqunit{V}
 *  @param[out] slope receives 0 (positive) or 1 (negative) @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @param[out] type receives a VQSCOPE_TRIGGER_TYPE_ code @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_query(int handle, int *source, double *level, int *slope, int *type);
/** Holdoff, then event count.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param holdoff holdoff in seconds @vqunit{s}
 *  @param count number of trigger events to wait for
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_holdoff_query} */
VQSCOPE_API int vqscopeM_trigger_holdoff(int handle, double holdoff, int count);
/** Reads holdoff, then event count.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] holdoff receives the holdoff in seconds @vqunit{s}
 *  @param[out] count receives the event count
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_holdoff_query(int handle, double *holdoff, int *count);
/** External trigger input: level (source 14), then impedance.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param level external trigger level in volts @vqunit{V}
 *  @param impedance external input impedance in ohms @vqunit{Ohm}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_input_external_query} */
VQSCOPE_API int vqscopeM_input_external(int handle, double level, double impedance);
/** Reads the external input's level (source 14), then its impedance.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] level receives the external trigger level in volts @vqunit{V}
 *  @param[out] impedance receives the external input impedance in ohms @vqunit{Ohm}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_input_external_query(int handle, double *level, double *impedance);

/* ---- second (B) trigger ------------------------------------------------------------- */

/** Enables (1) or disables (0) the B trigger ("TRIG:B").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state 1 enables, 0 disables
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_b_state_query} */
VQSCOPE_API int vqscopeM_single_trigger_b_enable(int handle, int state);
/** Reads the B trigger state (the instrument replies unsigned).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the B trigger state
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_b_state_query(int handle, int *state);
/** Selects the B trigger source ("TRIG:B:SOUR"). @p source 0-18; -220 otherwise, on every
 *  kind of instrument.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @return 0 or a positive I/O status; -220 for a source outside 0-18 (nothing sent); a negative
 *      I/O status on failure @vqpair{vqscopeM_single_trigger_b_source_query} */
VQSCOPE_API int vqscopeM_single_trigger_b_source(int handle, int source);
/** Reads the B trigger source code. Returns 0, or -902 for a reply that names no trigger
 *  source.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @return 0; -902 for a reply that names no trigger source; a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_b_source_query(int handle, int *source);
/** Sets the B trigger slope ("TRIG:B:SLOP"): 1 negative, any other value positive.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param slope 1 negative, any other value positive (VQSCOPE_TRIGGER_SLOPE_)
 *      @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_b_slope_query} */
VQSCOPE_API int vqscopeM_single_trigger_b_slope(int handle, int slope);
/** Reads the B trigger slope: 0 positive, 1 negative; -902 for any other reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] slope receives 0 (positive) or 1 (negative) @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return 0 or a positive I/O status; -902 for a reply that matches no keyword; a negative I/O
 *      status on failure */
VQSCOPE_API int vqscopeM_single_trigger_b_slope_query(int handle, int *slope);
/** Sets the B trigger event count ("TRIG:B:ECO").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param count number of B trigger events, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_trigger_b_event_count_query} */
VQSCOPE_API int vqscopeM_trigger_b_event_count(int handle, int count);
/** Reads the B trigger event count.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the B trigger event count
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_b_event_count_query(int handle, int *count);
/** Sets the B trigger holdoff in seconds ("TRIG:B:HOLD").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param holdoff holdoff in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_trigger_b_holdoff_query} */
VQSCOPE_API int vqscopeM_trigger_b_holdoff(int handle, double holdoff);
/** Reads the B trigger holdoff in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] holdoff receives the holdoff in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_trigger_b_holdoff_query(int handle, double *holdoff);

/* ---- video trigger ------------------------------------------------------------------ */

/** Sets the video standard ("TRIG:VID:STAN"), one of VQSCOPE_TRIGGER_VIDEO_*; any other value is
 *  sent as "PAL".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param standard a VQSCOPE_TRIGGER_VIDEO_ code (any other value: "PAL")
 *      @vqcodes{VQSCOPE_TRIGGER_VIDEO}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_video_standard_query} */
VQSCOPE_API int vqscopeM_single_trigger_video_standard(int handle, int standard);
/** Reads the video standard (VQSCOPE_TRIGGER_VIDEO_*); -902 for any other reply.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] standard receives a VQSCOPE_TRIGGER_VIDEO_ code @vqcodes{VQSCOPE_TRIGGER_VIDEO}
 *  @return 0 or a positive I/O status; -902 for a reply that matches no keyword; a negative I/O
 *      status on failure */
VQSCOPE_API int vqscopeM_single_trigger_video_standard_query(int handle, int *standard);
/** Sets the video field ("TRIG:VID:FIEL").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param field video field, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_video_field_query} */
VQSCOPE_API int vqscopeM_single_trigger_video_field(int handle, int field);
/** Reads the video field.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] field receives the video field
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_video_field_query(int handle, int *field);
/** Sets the video line ("TRIG:VID:LINE").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line video line, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_video_line_query} */
VQSCOPE_API int vqscopeM_single_trigger_video_line(int handle, int line);
/** Reads the video line.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] line receives the video line
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_video_line_query(int handle, int *line);

/* ---- pattern and pulse-width triggers ----------------------------------------------- */

/** Sets the pattern trigger's mask ("TRIG:PATT:MASK").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mask pattern mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_pattern_mask_query} */
VQSCOPE_API int vqscopeM_single_trigger_pattern_mask(int handle, int mask);
/** Reads the pattern trigger's mask.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mask receives the pattern mask
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_pattern_mask_query(int handle, int *mask);
/** Sets the pattern trigger's truth value ("TRIG:PATT:TRUT").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param truth pattern truth value, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_pattern_truth_query} */
VQSCOPE_API int vqscopeM_single_trigger_pattern_truth(int handle, int truth);
/** Reads the pattern trigger's truth value.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] truth receives the pattern truth value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_pattern_truth_query(int handle, int *truth);
/** Sets the pulse-width trigger's upper limit in seconds ("TRIG:PULS:HLIM").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param limit time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_pulse_width_upper_limit_query} */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit(int handle, double limit);
/** Reads the pulse-width trigger's upper limit in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] limit receives the time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit_query(int handle, double *limit);
/** Sets the pulse-width trigger's lower limit in seconds ("TRIG:PULS:LLIM").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param limit time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_trigger_pulse_width_lower_limit_query} */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit(int handle, double limit);
/** Reads the pulse-width trigger's lower limit in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] limit receives the time limit in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit_query(int handle, double *limit);

/* ---- special trigger modes: aggregates (stop at the first negative status and leave the
 * earlier settings applied; otherwise return the status of the last call) ------------- */

/** B trigger: enable, B source, level (@p source, @p level; no level for a source without
 *  one), B slope - in this order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param enable 1 enables the B trigger, 0 disables it
 *  @param source B trigger source code 0-18 (-220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param level trigger level in volts (sent for sources 10-14 only) @vqunit{V}
 *  @param slope 1 negative, any other value positive (VQSCOPE_TRIGGER_SLOPE_)
 *      @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_b_query} */
VQSCOPE_API int vqscopeM_trigger_b(int handle, int enable, int source, double level, int slope);
/** Reads B state, B source, B slope, then the level of the B source just read.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the B trigger state
 *  @param[out] source receives the B trigger source code @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @param[out] level receives the level of that source in volts @vqunit{V}
 *  @param[out] slope receives the B slope (0 positive, 1 negative) @vqcodes{VQSCOPE_TRIGGER_SLOPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_b_query(int handle, int *state, int *source, double *level, int *slope);
/** Video trigger: type "VID", main source, standard, field, line, and the level (@p source,
 *  @p level) last, only when @p level_flag is exactly 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source main trigger source code 0-18 (-220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param level trigger level in volts (sent only when @p level_flag is 1) @vqunit{V}
 *  @param standard a VQSCOPE_TRIGGER_VIDEO_ code (any other value: "PAL")
 *      @vqcodes{VQSCOPE_TRIGGER_VIDEO}
 *  @param field video field, sent unchanged
 *  @param line video line, sent unchanged
 *  @param level_flag 1: also set the level; any other value: level not sent
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_video_query} */
VQSCOPE_API int vqscopeM_trigger_video(int handle, int source, double level, int standard, int field,
                                       int line, int level_flag);
/** Reads main source, the level of that source, standard, field, line and trigger type.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @param[out] level receives the trigger level in volts @vqunit{V}
 *  @param[out] standard receives a VQSCOPE_TRIGGER_VIDEO_ code @vqcodes{VQSCOPE_TRIGGER_VIDEO}
 *  @param[out] field receives the video field
 *  @param[out] line receives the video line
 *  @param[out] type receives a VQSCOPE_TRIGGER_TYPE_ code @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_video_query(int handle, int *source, double *level, int *standard,
                                             int *field, int *line, int *type);
/** Pattern trigger: mask, then truth. The trigger type is not changed.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mask pattern mask, sent unchanged
 *  @param truth pattern truth value, sent unchanged
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_pattern_query} */
VQSCOPE_API int vqscopeM_trigger_pattern(int handle, int mask, int truth);
/** Reads mask, truth and the trigger type.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mask receives the pattern mask
 *  @param[out] truth receives the pattern truth value
 *  @param[out] type receives a VQSCOPE_TRIGGER_TYPE_ code @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_pattern_query(int handle, int *mask, int *truth, int *type);
/** Pulse-width trigger: trigger type @p type (as given), main source, level (@p source,
 *  @p level), upper limit, then lower limit.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source main trigger source code 0-18 (-220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param level trigger level in volts @vqunit{V}
 *  @param type trigger type, sent as given (a VQSCOPE_TRIGGER_TYPE_ code)
 *      @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @param lower_limit lower time limit in seconds @vqunit{s}
 *  @param upper_limit upper time limit in seconds @vqunit{s}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) @vqpair{vqscopeM_trigger_pulse_width_query} */
VQSCOPE_API int vqscopeM_trigger_pulse_width(int handle, int source, double level, int type,
                                             double lower_limit, double upper_limit);
/** Reads trigger type, main source, the level of that source, lower limit, upper limit.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @param[out] level receives the trigger level in volts @vqunit{V}
 *  @param[out] type receives a VQSCOPE_TRIGGER_TYPE_ code @vqcodes{VQSCOPE_TRIGGER_TYPE}
 *  @param[out] lower_limit receives the lower time limit in seconds @vqunit{s}
 *  @param[out] upper_limit receives the upper time limit in seconds @vqunit{s}
 *  @return the last call's status, or the first negative status (common set, see the file
 *      description) */
VQSCOPE_API int vqscopeM_trigger_pulse_width_query(int handle, int *source, double *level, int *type,
                                                   double *lower_limit, double *upper_limit);

#ifdef __cplusplus
}
#endif
#endif
