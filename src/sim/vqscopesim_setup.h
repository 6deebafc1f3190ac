/** @file
 * vqscopesim_setup.h - simulator twins of the timebase, sample clock, segments, channel
 * state, sample-rate stepping, acquisition and arm settings; include <vqscopesim.h>.
 *
 * Every twin returns 0 unless noted; setters store the value into the named record field
 * without checking it, queries write that field. The point-count, record-time and offset-time
 * setters and the channel enable are declared in vqscopesim_instrument.h.
 */
#ifndef VQSCOPESIM_SETUP_H
#define VQSCOPESIM_SETUP_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- timebase ------------------------------------------------------------------------ */

/** Horizontal record `points`.
 *  @param points receives the record's point count
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_points_query(uint32_t *points);
/** The record time, `points` times `interval`.
 *  @param time receives the record time in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_time_query(double *time);
/** `offset_time`.
 *  @param offset receives the offset time in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_offset_time_query(double *offset);
/** `offset_time` becomes the record time times @p location (a fraction of the record).
 *  @param location fraction of the record time
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_offset_reference(double location);
/** `offset_time` divided by the record time.
 *  @param location receives `offset_time` over the record time
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_offset_reference_query(double *location);
/** `interval`.
 *  @param interval receives the sample interval in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_interval_query(double *interval);
/** 1 divided by `interval`.
 *  @param rate receives the sample rate in hertz
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_sample_rate_query(double *rate);
/** Next rate without the ladder: current times (step + 1) for a step of 0 or more, current
 *  divided by (1 - step) for a negative step, so step -1 halves what step 1 doubles. The
 *  state is not touched; @p current may be the same object as @p next.
 *  @param current present rate in hertz (only read)
 *  @param step step, any integer
 *  @param next receives the new rate in hertz
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_next_sample_rate(const double *current, int step, double *next);
/** Timebase step: the rate of @p requested points over the present record time is stepped
 *  with vqscopesim_horizontal_next_sample_rate, then the point count @p requested and the
 *  record time (present points over the stepped rate) are set, both snapped to the ladder.
 *  Writes the resulting `points` and flags 0.
 *  @param step step passed to vqscopesim_horizontal_next_sample_rate
 *  @param requested point count to set
 *  @param points receives the resulting point count
 *  @param flags receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_horizontal_range_increment(int step, uint32_t requested, uint32_t *points, int *flags);
/** The data format record's `interleaving` field (nothing writes it: 0).
 *  @param state receives the `interleaving` field (0)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_interleaving(int *state);

/* ---- sample clock -------------------------------------------------------------------- */

/** Sample clock `divider`.
 *  @param divider value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_clock_divider(uint32_t divider);
/** Reads back what vqscopesim_clock_divider stored.
 *  @param divider receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_clock_divider_query(uint32_t *divider);
/** Sample clock `source`.
 *  @param source value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_clock_source(int source);
/** Reads back what vqscopesim_clock_source stored.
 *  @param source receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_clock_source_query(int *source);

/* ---- inputs and channels ------------------------------------------------------------- */

/** Input record `delay`; 1 (nothing stored) for a channel the model has no input for.
 *  @param channel channel index (input check: refused with 1 for an input the model lacks)
 *  @param delay input delay in seconds
 *  @return 0, or 1 for a channel the model has no input for */
VQSCOPE_API int vqscopesim_input_delay(int channel, double delay);
/** Input record `delay`; 1 (output untouched) for a channel the model has no input for.
 *  @param channel channel index (input check: refused with 1 for an input the model lacks)
 *  @param delay receives the input delay in seconds
 *  @return 0, or 1 for a channel the model has no input for */
VQSCOPE_API int vqscopesim_input_delay_query(int channel, double *delay);
/** Channel record `enabled` of channel index 0-11; 1 (output untouched) for any other index.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param state receives `enabled`
 *  @return 0, or 1 for an index outside 0-11 */
VQSCOPE_API int vqscopesim_channel_query(int channel, int *state);

/* ---- segments ------------------------------------------------------------------------ */

/** Acquisition record `segment_mode`.
 *  @param mode value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_segment_mode(int mode);
/** Reads back what vqscopesim_segment_mode stored.
 *  @param mode receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_segment_mode_query(int *mode);
/** Acquisition record `segment_view`.
 *  @param view value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_segment_view(int view);
/** Reads back what vqscopesim_segment_view stored.
 *  @param view receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_segment_view_query(int *view);
/** Always 1.
 *  @param count receives 1
 *  @return always 0 */
VQSCOPE_API int vqscopesim_segment_count_query(int *count);

/* ---- acquisition and arm ------------------------------------------------------------- */

/** Type 0: `average` 0 and `type` 0; any other type: `average` 1 and `type` set to it. A
 *  type change does not re-snap the timebase; the next horizontal setter does.
 *  @param type acquisition type; 0 turns averaging off
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_type(int type);
/** Acquisition record `type`.
 *  @param type receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_type_query(int *type);
/** Acquisition record `average`.
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_average(int state);
/** Reads back what vqscopesim_single_acquisition_average stored.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_average_query(int *state);
/** Acquisition record `count`.
 *  @param count value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_count(int count);
/** Reads back what vqscopesim_single_acquisition_count stored.
 *  @param count receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_count_query(int *count);
/** Acquisition record `continuous`.
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_continuous(int state);
/** Reads back what vqscopesim_single_acquisition_continuous stored.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_acquisition_continuous_query(int *state);
/** Acquisition record `trigger_mode` (sweep mode).
 *  @param mode value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_mode(int mode);
/** Reads back what vqscopesim_single_trigger_mode stored.
 *  @param mode receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_trigger_mode_query(int *mode);
/** Acquisition record `average_view`.
 *  @param view value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_average_view(int view);
/** Reads back what vqscopesim_average_view stored.
 *  @param view receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_average_view_query(int *view);
/** Acquisition record `envelope_view`.
 *  @param view value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_envelope_view(int view);
/** Reads back what vqscopesim_envelope_view stored.
 *  @param view receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_envelope_view_query(int *view);
/** Arm record `source` (a trigger-source code, stored unchecked).
 *  @param source value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_arm_source(int source);
/** Reads back what vqscopesim_single_arm_source stored.
 *  @param source receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_arm_source_query(int *source);
/** Arm record `polarity`.
 *  @param polarity value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_arm_polarity(int polarity);
/** Reads back what vqscopesim_single_arm_polarity stored.
 *  @param polarity receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_arm_polarity_query(int *polarity);

#ifdef __cplusplus
}
#endif
#endif
