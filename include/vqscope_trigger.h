/* vqscope_trigger.h - main trigger, second (B) trigger, video, pattern and pulse-width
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
 */
#ifndef VQSCOPE_TRIGGER_H
#define VQSCOPE_TRIGGER_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Trigger types of vqscopeM_single_trigger_type ("TRIG:TYPE"). Any value not listed is
 * sent as "EDGE". */
#define VQSCOPE_TRIGGER_TYPE_EDGE 0   /* "EDGE" */
#define VQSCOPE_TRIGGER_TYPE_IN 1     /* "IN" */
#define VQSCOPE_TRIGGER_TYPE_OUT 2    /* "OUT" */
#define VQSCOPE_TRIGGER_TYPE_LTH 3    /* "LTH" */
#define VQSCOPE_TRIGGER_TYPE_GTH 4    /* "GTH" */
#define VQSCOPE_TRIGGER_TYPE_EQU 5    /* "EQU" */
#define VQSCOPE_TRIGGER_TYPE_NEQ 6    /* "NEQ" */
#define VQSCOPE_TRIGGER_TYPE_GLIT 7   /* "GLIT" */
#define VQSCOPE_TRIGGER_TYPE_VIDEO 255 /* "VID" */

/* Slopes of the main and B trigger: 1 is "NEG", every other value is sent as "POS". */
#define VQSCOPE_TRIGGER_SLOPE_POSITIVE 0
#define VQSCOPE_TRIGGER_SLOPE_NEGATIVE 1

/* Video standards: 0 "PAL", 1 "NTSC", 2 "SEC"; every other value is sent as "PAL". */
#define VQSCOPE_TRIGGER_VIDEO_PAL 0
#define VQSCOPE_TRIGGER_VIDEO_NTSC 1
#define VQSCOPE_TRIGGER_VIDEO_SECAM 2

/* ---- main trigger: single settings -------------------------------------------------- */

/** Selects the main trigger source ("TRIG:SOUR"). @p source 0-18; -220 otherwise, on every
 *  kind of instrument. */
VQSCOPE_API int vqscopeM_single_trigger_source(int handle, int source);
/** Reads the main trigger source code. Returns 0, or -902 for a reply that names no
 *  trigger source. */
VQSCOPE_API int vqscopeM_single_trigger_source_query(int handle, int *source);

/** Sets the trigger level in volts of source @p source: "TRIG:INP<n>:LEV" for 10-13,
 *  "TRIG:EXT:LEV" for 14. Any other source has no level: nothing is sent and 0 returned
 *  (the simulator refuses it with 1). */
VQSCOPE_API int vqscopeM_single_trigger_level(int handle, int source, double level);
/** Reads the trigger level of source @p source (10-14). Any other source writes 0.0 and
 *  returns 0 without asking the instrument (the simulator writes 0.0 and returns 1). */
VQSCOPE_API int vqscopeM_single_trigger_level_query(int handle, int source, double *level);

/** Sets the main trigger slope ("TRIG:SLOP"): 1 negative, any other value positive. */
VQSCOPE_API int vqscopeM_single_trigger_slope(int handle, int slope);
/** Reads the main trigger slope: 0 positive, 1 negative; -902 for any other reply. */
VQSCOPE_API int vqscopeM_single_trigger_slope_query(int handle, int *slope);

/** Sets the trigger type ("TRIG:TYPE"), one of VQSCOPE_TRIGGER_TYPE_*; any other value is
 *  sent as "EDGE". */
VQSCOPE_API int vqscopeM_single_trigger_type(int handle, int type);
/** Reads the trigger type (VQSCOPE_TRIGGER_TYPE_*); -902 for any other reply. */
VQSCOPE_API int vqscopeM_single_trigger_type_query(int handle, int *type);

/** Sets the trigger holdoff in seconds ("TRIG:HOLD"). */
VQSCOPE_API int vqscopeM_single_trigger_holdoff(int handle, double holdoff);
/** Reads the trigger holdoff in seconds. */
VQSCOPE_API int vqscopeM_single_trigger_holdoff_query(int handle, double *holdoff);

/** Sets the number of trigger events to wait for ("TRIG:ECO"). */
VQSCOPE_API int vqscopeM_single_trigger_event_count(int handle, int count);
/** Reads the trigger event count (the instrument replies unsigned). */
VQSCOPE_API int vqscopeM_single_trigger_event_count_query(int handle, int *count);

/** Sets the external trigger input's impedance in ohms ("TRIG:EXT:IMP"). */
VQSCOPE_API int vqscopeM_single_trigger_impedance(int handle, double impedance);
/** Reads the external trigger input's impedance in ohms. */
VQSCOPE_API int vqscopeM_single_trigger_impedance_query(int handle, double *impedance);

/** Switches noise rejection of source @p source on (1) or off (0): "TRIG:INP<n>:NREJ" for
 *  10-13, "TRIG:EXT:NREJ" for 14. Any other source sends nothing and returns 0 (the
 *  simulator refuses it with 1). */
VQSCOPE_API int vqscopeM_trigger_noise_rejection_state(int handle, int source, int state);
/** Reads the noise rejection state of source @p source (10-14). Any other source returns 0
 *  and leaves @p state unchanged (the simulator refuses it with 1). */
VQSCOPE_API int vqscopeM_trigger_noise_rejection_state_query(int handle, int source, int *state);

/** Sets the glitch trigger's lower time limit in seconds ("TRIG:GLIT:LLIM"). */
VQSCOPE_API int vqscopeM_trigger_glitch_limit(int handle, double limit);
/** Reads the glitch trigger's lower time limit in seconds. */
VQSCOPE_API int vqscopeM_trigger_glitch_limit_query(int handle, double *limit);

/** Reads the analog trigger location ("TRIG:ALOC?"); a simulated instrument gives 0.5. */
VQSCOPE_API int vqscopeM_trigger_analog_location_query(int handle, double *location);

/* ---- fiducial marker (models 0x12000101, 0x12000102, 0x12010201, 0x12010202 and
 * 0x12010204; every other hardware model sends nothing, returns 0 and leaves the output
 * unchanged) -------------------------------------------------------------------------- */

/** Selects the fiducial source ("TRIG:FID:SOUR"). @p source 0-18; -220 otherwise on the
 *  models with a fiducial. */
VQSCOPE_API int vqscopeM_fiducial_source(int handle, int source);
/** Reads the fiducial source code. Returns 0, or -902 for a reply that names no trigger
 *  source. */
VQSCOPE_API int vqscopeM_fiducial_source_query(int handle, int *source);
/** Switches the fiducial of the input of @p channel on or off ("INP<n>:FID"). The channel
 *  index 0-11 is taken mod 4 (INP1, CALC1 and REF1 all give input 1); the simulator refuses
 *  a channel it has no input for with 1. */
VQSCOPE_API int vqscopeM_fiducial_state(int handle, int channel, int state);
/** Reads the fiducial state of the input of @p channel (as vqscopeM_fiducial_state). */
VQSCOPE_API int vqscopeM_fiducial_state_query(int handle, int channel, int *state);

/* ---- main trigger: aggregates (stop at the first negative status; otherwise return the
 * status of the last call) ------------------------------------------------------------ */

/** Edge trigger: level (@p source, @p level), type "EDGE", source, slope - in this order. */
VQSCOPE_API int vqscopeM_trigger(int handle, int source, double level, int slope);
/** Reads source, slope, the level of the source just read, and type - in this order. */
VQSCOPE_API int vqscopeM_trigger_query(int handle, int *source, double *level, int *slope, int *type);
/** Holdoff, then event count. */
VQSCOPE_API int vqscopeM_trigger_holdoff(int handle, double holdoff, int count);
/** Reads holdoff, then event count. */
VQSCOPE_API int vqscopeM_trigger_holdoff_query(int handle, double *holdoff, int *count);
/** External trigger input: level (source 14), then impedance. */
VQSCOPE_API int vqscopeM_input_external(int handle, double level, double impedance);
/** Reads the external input's level (source 14), then its impedance. */
VQSCOPE_API int vqscopeM_input_external_query(int handle, double *level, double *impedance);

/* ---- second (B) trigger ------------------------------------------------------------- */

/** Enables (1) or disables (0) the B trigger ("TRIG:B"). */
VQSCOPE_API int vqscopeM_single_trigger_b_enable(int handle, int state);
/** Reads the B trigger state (the instrument replies unsigned). */
VQSCOPE_API int vqscopeM_single_trigger_b_state_query(int handle, int *state);
/** Selects the B trigger source ("TRIG:B:SOUR"). @p source 0-18; -220 otherwise, on every
 *  kind of instrument. */
VQSCOPE_API int vqscopeM_single_trigger_b_source(int handle, int source);
/** Reads the B trigger source code. Returns 0, or -902 for a reply that names no trigger
 *  source. */
VQSCOPE_API int vqscopeM_single_trigger_b_source_query(int handle, int *source);
/** Sets the B trigger slope ("TRIG:B:SLOP"): 1 negative, any other value positive. */
VQSCOPE_API int vqscopeM_single_trigger_b_slope(int handle, int slope);
/** Reads the B trigger slope: 0 positive, 1 negative; -902 for any other reply. */
VQSCOPE_API int vqscopeM_single_trigger_b_slope_query(int handle, int *slope);
/** Sets the B trigger event count ("TRIG:B:ECO"). */
VQSCOPE_API int vqscopeM_trigger_b_event_count(int handle, int count);
/** Reads the B trigger event count. */
VQSCOPE_API int vqscopeM_trigger_b_event_count_query(int handle, int *count);
/** Sets the B trigger holdoff in seconds ("TRIG:B:HOLD"). */
VQSCOPE_API int vqscopeM_trigger_b_holdoff(int handle, double holdoff);
/** Reads the B trigger holdoff in seconds. */
VQSCOPE_API int vqscopeM_trigger_b_holdoff_query(int handle, double *holdoff);

/* ---- video trigger ------------------------------------------------------------------ */

/** Sets the video standard ("TRIG:VID:STAN"), one of VQSCOPE_TRIGGER_VIDEO_*; any other value is
 *  sent as "PAL". */
VQSCOPE_API int vqscopeM_single_trigger_video_standard(int handle, int standard);
/** Reads the video standard (VQSCOPE_TRIGGER_VIDEO_*); -902 for any other reply. */
VQSCOPE_API int vqscopeM_single_trigger_video_standard_query(int handle, int *standard);
/** Sets the video field ("TRIG:VID:FIEL"). */
VQSCOPE_API int vqscopeM_single_trigger_video_field(int handle, int field);
/** Reads the video field. */
VQSCOPE_API int vqscopeM_single_trigger_video_field_query(int handle, int *field);
/** Sets the video line ("TRIG:VID:LINE"). */
VQSCOPE_API int vqscopeM_single_trigger_video_line(int handle, int line);
/** Reads the video line. */
VQSCOPE_API int vqscopeM_single_trigger_video_line_query(int handle, int *line);

/* ---- pattern and pulse-width triggers ----------------------------------------------- */

/** Sets the pattern trigger's mask ("TRIG:PATT:MASK"). */
VQSCOPE_API int vqscopeM_single_trigger_pattern_mask(int handle, int mask);
/** Reads the pattern trigger's mask. */
VQSCOPE_API int vqscopeM_single_trigger_pattern_mask_query(int handle, int *mask);
/** Sets the pattern trigger's truth value ("TRIG:PATT:TRUT"). */
VQSCOPE_API int vqscopeM_single_trigger_pattern_truth(int handle, int truth);
/** Reads the pattern trigger's truth value. */
VQSCOPE_API int vqscopeM_single_trigger_pattern_truth_query(int handle, int *truth);
/** Sets the pulse-width trigger's upper limit in seconds ("TRIG:PULS:HLIM"). */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit(int handle, double limit);
/** Reads the pulse-width trigger's upper limit in seconds. */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit_query(int handle, double *limit);
/** Sets the pulse-width trigger's lower limit in seconds ("TRIG:PULS:LLIM"). */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit(int handle, double limit);
/** Reads the pulse-width trigger's lower limit in seconds. */
VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit_query(int handle, double *limit);

/* ---- special trigger modes: aggregates (stop at the first negative status and leave the
 * earlier settings applied; otherwise return the status of the last call) ------------- */

/** B trigger: enable, B source, level (@p source, @p level; no level for a source without
 *  one), B slope - in this order. */
VQSCOPE_API int vqscopeM_trigger_b(int handle, int enable, int source, double level, int slope);
/** Reads B state, B source, B slope, then the level of the B source just read. */
VQSCOPE_API int vqscopeM_trigger_b_query(int handle, int *state, int *source, double *level, int *slope);
/** Video trigger: type "VID", main source, standard, field, line, and the level (@p source,
 *  @p level) last, only when @p level_flag is exactly 1. */
VQSCOPE_API int vqscopeM_trigger_video(int handle, int source, double level, int standard, int field,
                                       int line, int level_flag);
/** Reads main source, the level of that source, standard, field, line and trigger type. */
VQSCOPE_API int vqscopeM_trigger_video_query(int handle, int *source, double *level, int *standard,
                                             int *field, int *line, int *type);
/** Pattern trigger: mask, then truth. The trigger type is not changed. */
VQSCOPE_API int vqscopeM_trigger_pattern(int handle, int mask, int truth);
/** Reads mask, truth and the trigger type. */
VQSCOPE_API int vqscopeM_trigger_pattern_query(int handle, int *mask, int *truth, int *type);
/** Pulse-width trigger: trigger type @p type (as given), main source, level (@p source,
 *  @p level), upper limit, then lower limit. */
VQSCOPE_API int vqscopeM_trigger_pulse_width(int handle, int source, double level, int type,
                                             double lower_limit, double upper_limit);
/** Reads trigger type, main source, the level of that source, lower limit, upper limit. */
VQSCOPE_API int vqscopeM_trigger_pulse_width_query(int handle, int *source, double *level, int *type,
                                                   double *lower_limit, double *upper_limit);

#ifdef __cplusplus
}
#endif
#endif
