/* vqscopesim_setup.h - simulator twins of the timebase, sample clock, segments, channel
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

/** Horizontal record `points`. */
VQSCOPE_API int vqscopesim_single_horizontal_points_query(uint32_t *points);
/** The record time, `points` times `interval`. */
VQSCOPE_API int vqscopesim_single_horizontal_time_query(double *time);
/** `offset_time`. */
VQSCOPE_API int vqscopesim_single_horizontal_offset_time_query(double *offset);
/** `offset_time` becomes the record time times @p location (a fraction of the record). */
VQSCOPE_API int vqscopesim_horizontal_offset_reference(double location);
/** `offset_time` divided by the record time. */
VQSCOPE_API int vqscopesim_horizontal_offset_reference_query(double *location);
/** `interval`. */
VQSCOPE_API int vqscopesim_horizontal_interval_query(double *interval);
/** 1 divided by `interval`. */
VQSCOPE_API int vqscopesim_horizontal_sample_rate_query(double *rate);
/** Next rate without the ladder: current times (step + 1) for a step of 0 or more, current
 *  divided by (1 - step) for a negative step, so step -1 halves what step 1 doubles. The
 *  state is not touched; @p current may be the same object as @p next. */
VQSCOPE_API int vqscopesim_horizontal_next_sample_rate(const double *current, int step, double *next);
/** Timebase step: the rate of @p requested points over the present record time is stepped
 *  with vqscopesim_horizontal_next_sample_rate, then the point count @p requested and the
 *  record time (present points over the stepped rate) are set, both snapped to the ladder.
 *  Writes the resulting `points` and flags 0. */
VQSCOPE_API int vqscopesim_horizontal_range_increment(int step, uint32_t requested, uint32_t *points, int *flags);
/** The data format record's `interleaving` field (nothing writes it: 0). */
VQSCOPE_API int vqscopesim_interleaving(int *state);

/* ---- sample clock -------------------------------------------------------------------- */

/** Sample clock `divider`. */
VQSCOPE_API int vqscopesim_clock_divider(uint32_t divider);
/** Reads back what vqscopesim_clock_divider stored. */
VQSCOPE_API int vqscopesim_clock_divider_query(uint32_t *divider);
/** Sample clock `source`. */
VQSCOPE_API int vqscopesim_clock_source(int source);
/** Reads back what vqscopesim_clock_source stored. */
VQSCOPE_API int vqscopesim_clock_source_query(int *source);

/* ---- inputs and channels ------------------------------------------------------------- */

/** Input record `delay`; 1 (nothing stored) for a channel the model has no input for. */
VQSCOPE_API int vqscopesim_input_delay(int channel, double delay);
/** Input record `delay`; 1 (output untouched) for a channel the model has no input for. */
VQSCOPE_API int vqscopesim_input_delay_query(int channel, double *delay);
/** Channel record `enabled` of channel index 0-11; 1 (output untouched) for any other index. */
VQSCOPE_API int vqscopesim_channel_query(int channel, int *state);

/* ---- segments ------------------------------------------------------------------------ */

/** Acquisition record `segment_mode`. */
VQSCOPE_API int vqscopesim_segment_mode(int mode);
/** Reads back what vqscopesim_segment_mode stored. */
VQSCOPE_API int vqscopesim_segment_mode_query(int *mode);
/** Acquisition record `segment_view`. */
VQSCOPE_API int vqscopesim_segment_view(int view);
/** Reads back what vqscopesim_segment_view stored. */
VQSCOPE_API int vqscopesim_segment_view_query(int *view);
/** Always 1. */
VQSCOPE_API int vqscopesim_segment_count_query(int *count);

/* ---- acquisition and arm ------------------------------------------------------------- */

/** Type 0: `average` 0 and `type` 0; any other type: `average` 1 and `type` set to it. A
 *  type change does not re-snap the timebase; the next horizontal setter does. */
VQSCOPE_API int vqscopesim_single_acquisition_type(int type);
/** Acquisition record `type`. */
VQSCOPE_API int vqscopesim_single_acquisition_type_query(int *type);
/** Acquisition record `average`. */
VQSCOPE_API int vqscopesim_single_acquisition_average(int state);
/** Reads back what vqscopesim_single_acquisition_average stored. */
VQSCOPE_API int vqscopesim_single_acquisition_average_query(int *state);
/** Acquisition record `count`. */
VQSCOPE_API int vqscopesim_single_acquisition_count(int count);
/** Reads back what vqscopesim_single_acquisition_count stored. */
VQSCOPE_API int vqscopesim_single_acquisition_count_query(int *count);
/** Acquisition record `continuous`. */
VQSCOPE_API int vqscopesim_single_acquisition_continuous(int state);
/** Reads back what vqscopesim_single_acquisition_continuous stored. */
VQSCOPE_API int vqscopesim_single_acquisition_continuous_query(int *state);
/** Acquisition record `trigger_mode` (sweep mode). */
VQSCOPE_API int vqscopesim_single_trigger_mode(int mode);
/** Reads back what vqscopesim_single_trigger_mode stored. */
VQSCOPE_API int vqscopesim_single_trigger_mode_query(int *mode);
/** Acquisition record `average_view`. */
VQSCOPE_API int vqscopesim_average_view(int view);
/** Reads back what vqscopesim_average_view stored. */
VQSCOPE_API int vqscopesim_average_view_query(int *view);
/** Acquisition record `envelope_view`. */
VQSCOPE_API int vqscopesim_envelope_view(int view);
/** Reads back what vqscopesim_envelope_view stored. */
VQSCOPE_API int vqscopesim_envelope_view_query(int *view);
/** Arm record `source` (a trigger-source code, stored unchecked). */
VQSCOPE_API int vqscopesim_single_arm_source(int source);
/** Reads back what vqscopesim_single_arm_source stored. */
VQSCOPE_API int vqscopesim_single_arm_source_query(int *source);
/** Arm record `polarity`. */
VQSCOPE_API int vqscopesim_single_arm_polarity(int polarity);
/** Reads back what vqscopesim_single_arm_polarity stored. */
VQSCOPE_API int vqscopesim_single_arm_polarity_query(int *polarity);

#ifdef __cplusplus
}
#endif
#endif
