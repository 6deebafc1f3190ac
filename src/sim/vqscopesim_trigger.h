/** @file
 * vqscopesim_trigger.h - simulator twins of the trigger settings; include <vqscopesim.h>.
 *
 * Setters store the value given into vqscopesim_trigger_state (or the fiducial record, or
 * vqscopesim_ext_input_impedance) without checking it against the public code tables;
 * queries write the stored value. Every twin returns 0 unless a refusal is named: a
 * refusal returns 1, stores nothing and leaves the output untouched (except the level
 * query, which writes 0.0 when it refuses).
 *
 * Per-source twins (levels, noise rejection) take a trigger source code: 10-13 are INP1 to
 * INP4 and refused when the model has no such input, 14 is the external input (never
 * refused), every other code is refused.
 */
#ifndef VQSCOPESIM_TRIGGER_H
#define VQSCOPESIM_TRIGGER_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- main trigger ---- */

/** Stores the trigger type (any value).
 *  @param type value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_type(int type);
/** Writes the stored trigger type.
 *  @param type receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_type_query(int *type);
/** Stores the trigger source code (any value).
 *  @param source trigger source code, stored as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_source(int source);
/** Writes the stored trigger source code.
 *  @param source receives the stored trigger source code
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_source_query(int *source);
/** Stores the trigger slope (any value).
 *  @param slope value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_slope(int slope);
/** Writes the stored trigger slope.
 *  @param slope receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_slope_query(int *slope);
/** Stores the trigger event count.
 *  @param count value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_event_count(int count);
/** Writes the stored trigger event count.
 *  @param count receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_event_count_query(int *count);
/** Stores the trigger holdoff in seconds.
 *  @param holdoff holdoff in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_holdoff(double holdoff);
/** Writes the stored trigger holdoff.
 *  @param holdoff holdoff in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_holdoff_query(double *holdoff);

/** Stores the level of source @p source (10-14). Returns 1 for a missing input or a
 *  source without a level.
 *  @param source trigger source code 10-14
 *  @param level trigger level in volts
 *  @return 0, or 1 for a missing input or a source without a level */
VQSCOPE_API int vqscopesim_single_trigger_level(int source, double level);
/** Writes the level of source @p source: INP1 and INP2 and EXT always give the stored
 *  level; INP3 and INP4 give 0.0 on a model without that input (status 0); any other
 *  source writes 0.0 and returns 1.
 *  @param source trigger source code 10-14
 *  @param level receives the level in volts (0.0 when refused)
 *  @return 0, or 1 for a source without a level */
VQSCOPE_API int vqscopesim_single_trigger_level_query(int source, double *level);
/** Stores the noise rejection state of source @p source (10-14); refusals as the level
 *  setter.
 *  @param source trigger source code 10-14
 *  @param state noise rejection state, stored as given
 *  @return 0, or 1 for a missing input or a source without noise rejection */
VQSCOPE_API int vqscopesim_trigger_noise_rejection_state(int source, int state);
/** Writes the noise rejection state of source @p source; refusals as the level setter.
 *  @param source trigger source code 10-14
 *  @param state receives the stored state
 *  @return 0, or 1 for a missing input or a source without noise rejection */
VQSCOPE_API int vqscopesim_trigger_noise_rejection_state_query(int source, int *state);

/** Stores the glitch limit in seconds.
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_glitch_limit(double limit);
/** Writes the stored glitch limit.
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_glitch_limit_query(double *limit);
/** Stores the external trigger input's impedance (vqscopesim_ext_input_impedance).
 *  @param impedance impedance in ohms
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_impedance(double impedance);
/** Writes the external trigger input's impedance.
 *  @param impedance impedance in ohms
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_impedance_query(double *impedance);
/** Writes 0.5, the simulated analog trigger location.
 *  @param location receives 0.5
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_analog_location_query(double *location);

/* ---- fiducial ---- */

/** Stores the fiducial source code (unconverted, any value).
 *  @param source trigger source code, stored as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_fiducial_source(int source);
/** Writes the stored fiducial source code.
 *  @param source receives the stored trigger source code
 *  @return always 0 */
VQSCOPE_API int vqscopesim_fiducial_source_query(int *source);
/** Stores the fiducial state of input @p channel; 1 when the model has no such input.
 *  @param channel input index (0 is INP1); refused when the model has no such input
 *  @param state value to store, as given
 *  @return 0, or 1 when the model has no such input */
VQSCOPE_API int vqscopesim_fiducial_state(int channel, int state);
/** Writes the fiducial state of input @p channel; 1 when the model has no such input.
 *  @param channel input index (0 is INP1); refused when the model has no such input
 *  @param state receives the stored value
 *  @return 0, or 1 when the model has no such input */
VQSCOPE_API int vqscopesim_fiducial_state_query(int channel, int *state);

/* ---- second (B) trigger ---- */

/** Stores the B trigger enable (b_enable).
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_enable(int state);
/** Writes the stored B trigger enable.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_state_query(int *state);
/** Stores the B trigger source code (any value).
 *  @param source trigger source code, stored as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_source(int source);
/** Writes the stored B trigger source code.
 *  @param source receives the stored trigger source code
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_source_query(int *source);
/** Stores the B trigger slope.
 *  @param slope value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_slope(int slope);
/** Writes the stored B trigger slope.
 *  @param slope receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_b_slope_query(int *slope);
/** Stores the B trigger event count.
 *  @param count value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_b_event_count(int count);
/** Writes the stored B trigger event count.
 *  @param count receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_b_event_count_query(int *count);
/** Stores the B trigger holdoff in seconds.
 *  @param holdoff holdoff in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_b_holdoff(double holdoff);
/** Writes the stored B trigger holdoff.
 *  @param holdoff holdoff in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_b_holdoff_query(double *holdoff);

/* ---- video, pattern and pulse width ---- */

/** Stores the video standard (any value).
 *  @param standard value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_standard(int standard);
/** Writes the stored video standard.
 *  @param standard receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_standard_query(int *standard);
/** Stores the video field.
 *  @param field value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_field(int field);
/** Writes the stored video field.
 *  @param field receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_field_query(int *field);
/** Stores the video line.
 *  @param line value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_line(int line);
/** Writes the stored video line.
 *  @param line receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_video_line_query(int *line);
/** Stores the pattern mask.
 *  @param mask value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pattern_mask(int mask);
/** Writes the stored pattern mask.
 *  @param mask receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pattern_mask_query(int *mask);
/** Stores the pattern truth value.
 *  @param truth value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pattern_truth(int truth);
/** Writes the stored pattern truth value.
 *  @param truth receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pattern_truth_query(int *truth);
/** Stores the pulse-width upper limit (not checked against the lower one).
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_upper_limit(double limit);
/** Writes the stored pulse-width upper limit.
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_upper_limit_query(double *limit);
/** Stores the pulse-width lower limit (not checked against the upper one).
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_lower_limit(double limit);
/** Writes the stored pulse-width lower limit.
 *  @param limit time limit in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_lower_limit_query(double *limit);

#ifdef __cplusplus
}
#endif
#endif
