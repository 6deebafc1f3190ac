/** @file
 * vqscope_setup.h - timebase, sample clock, segments, channel enable, sample-rate stepping,
 * interleaving, acquisition modes and arming. One of the vqscope interface headers; include
 * <vqscope.h>.
 *
 * Every function takes the instrument handle first and returns a status code: 0 or a positive
 * value from the I/O library on success, a negative value on failure (-220 for a channel index
 * or code outside its table, -902 for a reply that matches no keyword, any other negative value
 * from the I/O library unchanged). Outputs are left untouched on failure. On a simulated handle
 * the simulated instrument answers every call.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_SETUP_H
#define VQSCOPE_SETUP_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- horizontal settings ------------------------------------------------------------- */

/** Record length in points ("SWE:POIN %u"). A simulated instrument keeps its sample rate on
 *  its ladder and lets the record time follow.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param points record length in points
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_horizontal_points_query} */
VQSCOPE_API int vqscopeM_single_horizontal_points(int handle, uint32_t points);
/** Record length in points ("SWE:POIN?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] points receives the record length in points
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_horizontal_points_query(int handle, uint32_t *points);
/** Time span of the record in seconds ("SWE:TIME %lg"). A simulated instrument snaps the
 *  resulting rate to its ladder and lets the point count follow.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param time record time span in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_horizontal_time_query} */
VQSCOPE_API int vqscopeM_single_horizontal_time(int handle, double time);
/** Time span of the record in seconds ("SWE:TIME?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] time receives the record time span in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_horizontal_time_query(int handle, double *time);
/** Horizontal offset in seconds ("SWE:OFFS:TIME %lg").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param offset horizontal offset in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_horizontal_offset_time_query} */
VQSCOPE_API int vqscopeM_single_horizontal_offset_time(int handle, double offset);
/** Horizontal offset in seconds ("SWE:OFFS:TIME?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] offset receives the horizontal offset in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_horizontal_offset_time_query(int handle, double *offset);
/** Sample interval in seconds ("SWE:TINT?"), read only.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] interval receives the sample interval in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_horizontal_interval_query(int handle, double *interval);
/** Sample rate in hertz ("SWE:CLOC:FREQ?"), read only.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] rate receives the sample rate in hertz @vqunit{Hz}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_horizontal_sample_rate_query(int handle, double *rate);
/** Offset reference location ("SWE:OREF:LOC %lg"); on a simulated instrument a fraction of
 *  the record time.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param location offset reference location (a fraction of the record time when simulated)
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_horizontal_offset_reference_query} */
VQSCOPE_API int vqscopeM_horizontal_offset_reference(int handle, double location);
/** Offset reference location ("SWE:OREF:LOC?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] location receives the offset reference location
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_horizontal_offset_reference_query(int handle, double *location);

/** Points, then time span, then offset through the three single setters; stops at and returns
 *  the first negative status, else the offset's status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param points record length in points
 *  @param time record time span in seconds @vqunit{s}
 *  @param offset horizontal offset in seconds @vqunit{s}
 *  @return the offset setter's status, or the first negative status
 *      @vqpair{vqscopeM_horizontal_query} */
VQSCOPE_API int vqscopeM_horizontal(int handle, uint32_t points, double time, double offset);
/** Points, time span and offset through the three single queries, in that order; stops at
 *  the first negative status, else returns the offset query's status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] points receives the record length in points
 *  @param[out] time receives the record time span in seconds @vqunit{s}
 *  @param[out] offset receives the horizontal offset in seconds @vqunit{s}
 *  @return the offset query's status, or the first negative status */
VQSCOPE_API int vqscopeM_horizontal_query(int handle, uint32_t *points, double *time, double *offset);

/* ---- sample clock (models 0x12010201, 0x12010202, 0x12010204 only; every other hardware
 * model sends nothing, returns 0 and leaves query outputs untouched) -------------------- */

/* Sample clock source codes (extension: names of the codes vqscopeM_clock_source takes). */
#define VQSCOPE_CLOCK_SOURCE_INTERNAL 0 /**< "INT" (any value but 1) */
#define VQSCOPE_CLOCK_SOURCE_EXTERNAL 1 /**< "EXT" */

/** Sample clock source ("SWE:CLOC:SOUR %s"): 1 external ("EXT"), any other value internal
 *  ("INT").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source 1 external ("EXT"), any other value internal ("INT")
 *      @vqcodes{VQSCOPE_CLOCK_SOURCE}
 *  @return 0 or a positive I/O status; 0 on models without a sample clock; a negative I/O status on
 *      failure @vqpair{vqscopeM_clock_source_query} */
VQSCOPE_API int vqscopeM_clock_source(int handle, int source);
/** Sample clock source ("SWE:CLOC:SOUR?"): 1 when the reply is "EXT", 0 for any other reply
 *  (never -902).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives 1 for "EXT", 0 for any other reply @vqcodes{VQSCOPE_CLOCK_SOURCE}
 *  @return 0 or a positive I/O status (never -902); 0 on models without a sample clock; a negative
 *      I/O status on failure */
VQSCOPE_API int vqscopeM_clock_source_query(int handle, int *source);
/** Sample clock divider ("SWE:CLOC:DIV %u").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param divider sample clock divider, sent unchanged
 *  @return 0 or a positive I/O status; 0 on models without a sample clock; a negative I/O status on
 *      failure @vqpair{vqscopeM_clock_divider_query} */
VQSCOPE_API int vqscopeM_clock_divider(int handle, uint32_t divider);
/** Sample clock divider ("SWE:CLOC:DIV?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] divider receives the sample clock divider
 *  @return 0 or a positive I/O status; 0 on models without a sample clock; a negative I/O status on
 *      failure */
VQSCOPE_API int vqscopeM_clock_divider_query(int handle, uint32_t *divider);

/* ---- per-channel delay and channel state (channel index 0-11, -220 otherwise, also on a
 * simulated handle) ----------------------------------------------------------------------- */

/** Input delay in seconds ("%s:DEL %lg" with the channel keyword). A simulated instrument
 *  refuses a channel it has no input for with 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param delay input delay in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); another negative I/O status on failure; 1 from the simulator for a channel it has
 *      no input for @vqpair{vqscopeM_input_delay_query} */
VQSCOPE_API int vqscopeM_input_delay(int handle, int channel, double delay);
/** Input delay in seconds ("%s:DEL?"). A simulated instrument refuses a channel it has no
 *  input for with 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] delay receives the input delay in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); another negative I/O status on failure; 1 from the simulator for a channel it has
 *      no input for */
VQSCOPE_API int vqscopeM_input_delay_query(int handle, int channel, double *delay);
/** Switches a channel on (1) or off (0) ("%s %d": the bare channel keyword and the state).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param state 1 on, 0 off (sent as given)
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); another negative I/O status on failure @vqpair{vqscopeM_channel_query} */
VQSCOPE_API int vqscopeM_channel_enable(int handle, int channel, int state);
/** Channel state ("%s?" with the channel keyword), read with "%d".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] state receives the channel state
 *  @return 0 or a positive I/O status on success; -220 for a channel index outside 0-11 (nothing
 *      sent); another negative I/O status on failure */
VQSCOPE_API int vqscopeM_channel_query(int handle, int channel, int *state);

/* ---- segmented acquisition ----------------------------------------------------------- */

/* Segment mode codes (extension: names of the codes vqscopeM_segment_mode takes). */
#define VQSCOPE_SEGMENT_MODE_ZOOM 0 /**< "ZOOM" */
#define VQSCOPE_SEGMENT_MODE_HIST 1 /**< "HIST" (any non-zero value) */

/** Segment mode ("SWE:SEGM:MODE %s"): 0 "ZOOM", any non-zero value "HIST".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mode 0 "ZOOM", any non-zero value "HIST" @vqcodes{VQSCOPE_SEGMENT_MODE}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_segment_mode_query} */
VQSCOPE_API int vqscopeM_segment_mode(int handle, int mode);
/** Segment mode ("SWE:SEGM:MODE?"): "ZOOM" gives 0, "HIST" 1, any other reply -902.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mode receives 0 ("ZOOM") or 1 ("HIST") @vqcodes{VQSCOPE_SEGMENT_MODE}
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_segment_mode_query(int handle, int *mode);
/** Segment shown ("SWE:SEGM:VIEW %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param view segment number to show, sent unchanged
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_segment_view_query} */
VQSCOPE_API int vqscopeM_segment_view(int handle, int view);
/** Segment shown ("SWE:SEGM:VIEW?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] view receives the segment shown
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_segment_view_query(int handle, int *view);
/** Number of segments ("SWE:SEGM:COUN?"); always 1 on a simulated instrument.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the number of segments (1 when simulated)
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_segment_count_query(int handle, int *count);

/* ---- sample-rate ladders ------------------------------------------------------------
 * Allowed sample rates per model group, ascending, without terminator; each entry is 12
 * bytes (class, then rate). Class 0 marks a real-time rate without interleaving, 1 the
 * interleaved real-time rate, 2 a rate above the real-time maximum, 3 the top rate of a
 * table that has a class-1 entry. The stepping functions read only the rates. */

/** Model 0x12000101 and every model code not served by another table. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq7310_sample_rates[22];
/** Model 0x12000102. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq7320_sample_rates[31];
/** Models 0x12000201, 0x12010201, 0x12020201. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq5820_sample_rates[34];
/** Models 0x12000202, 0x12010202, 0x12020202. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq5830_sample_rates[33];
/** Models 0x12000204, 0x12010204, 0x12020204. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq5840_sample_rates[31];
/** Model 0x12000401. */
VQSCOPE_API extern const vqscope_sample_rate_entry vq5110_sample_rates[22];

/* ---- sample-rate stepping and interleaving ------------------------------------------- */

/* Bits of the flags written by vqscopeM_horizontal_range_increment. */
#define VQSCOPE_RANGE_FLAG_INTERLEAVED 1   /**< interleaving possible, rate at or above the real-time maximum */
#define VQSCOPE_RANGE_FLAG_EQUIVALENT 16   /**< equivalent time, rate above the real-time maximum */
#define VQSCOPE_RANGE_FLAG_VIRTUAL 32      /**< fewer points captured than the virtual record holds */

/** Rate @p step entries along the model's ladder from @p current (hertz), into @p next.
 *  @p current is only read and may be the same object as @p next. The current rate first
 *  snaps to the entry whose window holds it (the windows end halfway to the neighbours, half
 *  the first and 1.5 times the last rate at the ends; a rate on a midpoint belongs to the lower
 *  entry), so a step of 0 snaps. A step past either end of the ladder gives the current rate
 *  back. For acquisition types 3 and 4 the ladder is read at ten times the rate.
 *  Returns the acquisition-type query's status (0 or positive); 1 with the current rate
 *  written back when the rate lies outside every window; a negative status (nothing written)
 *  when the acquisition type cannot be read. A simulated instrument multiplies the rate by
 *  step + 1 for a step of 0 or more and divides it by 1 - step for a negative step.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[in] current present sample rate in hertz (only read; may alias @p next) @vqunit{Hz}
 *  @param step ladder entries to move: positive faster, negative slower, 0 snaps
 *  @param[out] next receives the new sample rate in hertz @vqunit{Hz}
 *  @return the acquisition-type query's status (0 or positive); 1 when the rate lies outside every
 *      window; a negative status when the type cannot be read */
VQSCOPE_API int vqscopeM_horizontal_next_sample_rate(int handle, const double *current, int step, double *next);

/** One timebase step: moves the sample rate one ladder entry and sends a record length and
 *  time span that keep the record consistent.
 *  @param handle          instrument handle from vqscopeM_init or vqscopeM_initialize.
 *  @param direction       positive: one entry faster, negative: one entry slower, 0: snap
 *                         to the nearest entry (a simulated instrument takes the value as
 *                         its step).
 *  @param requested       points the caller wants per record.
 *  @param[in,out] virtual_points  in/out: the record length the caller presents; pass 0 to start a
 *                         series (it then starts from @p requested) and pass back the value
 *                         each call returns. Above the real-time maximum the instrument
 *                         captures fewer points than this.
 *  @param[out] flags           out: VQSCOPE_RANGE_FLAG_ bits. @vqcodes{VQSCOPE_RANGE_FLAG}
 *  @return the status of the last instrument call, or the first negative status (commands
 *          already sent stay sent; @p flags is then not written). */
VQSCOPE_API int vqscopeM_horizontal_range_increment(int handle, int direction, uint32_t requested, uint32_t *virtual_points, int *flags);

/** 1 when the enabled inputs allow interleaving (at most one input of the pairs 1-2 and 3-4
 *  on), 0 when not or the model never interleaves (simulated, 0x12000102, 0x12010201,
 *  0x12010202, 0x12010204), or the negative status of a failed channel query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 1 interleaving possible, 0 not possible, or the negative status of a failed channel
 *      query @vqanswer */
VQSCOPE_API int vqscopeM_may_interleave(int handle);

/** The model's maximum real-time sample rate in hertz at the present channel configuration
 *  (a rate, not a status code; 1e9 on a simulated instrument and on unknown models).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the maximum real-time sample rate in hertz (not a status) @vqanswer */
VQSCOPE_API double vqscopeM_get_max_real_rate(int handle);

/** Writes 1 to @p state when the instrument is interleaving at its present settings (its rate,
 *  times ten for acquisition types 3 and 4, above the real-time maximum), else 0. Returns the
 *  sample-rate query's status, 0 when interleaving is not possible, or a negative status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives 1 when interleaving, else 0
 *  @return the sample-rate query's status, 0 when interleaving is not possible, or a negative
 *      status */
VQSCOPE_API int vqscopeM_interleaving(int handle, int *state);

/* ---- acquisition ---------------------------------------------------------------------
 * Acquisition types: 0 averaging off, 1 "SCAL", 2 "ENV", 3 "PDET" (peak detect), 4 "HRES"
 * (high resolution), 5 "FAST", 16 "ETIM" (equivalent time); any other value sets "SCAL". */

/* Acquisition type codes (extension: names of the codes above). */
#define VQSCOPE_ACQUISITION_TYPE_OFF   0  /**< averaging off */
#define VQSCOPE_ACQUISITION_TYPE_SCAL  1  /**< "SCAL" */
#define VQSCOPE_ACQUISITION_TYPE_ENV   2  /**< "ENV" */
#define VQSCOPE_ACQUISITION_TYPE_PDET  3  /**< "PDET", peak detect */
#define VQSCOPE_ACQUISITION_TYPE_HRES  4  /**< "HRES", high resolution */
#define VQSCOPE_ACQUISITION_TYPE_FAST  5  /**< "FAST" */
#define VQSCOPE_ACQUISITION_TYPE_ETIM  16 /**< "ETIM", equivalent time */

/* Sweep mode codes (extension: names of the codes vqscopeM_sweep_mode takes). */
#define VQSCOPE_SWEEP_MODE_AUTO 0 /**< "AUTO" */
#define VQSCOPE_SWEEP_MODE_NORM 1 /**< "NORM" (any non-zero value) */

/** Acquisition type. Type 0 sends "AVER:STAT 0" only; any other type sends "AVER:STAT 1" and
 *  then "AVER:TYPE %s" with its keyword.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param type acquisition type: 0 averaging off, 1 SCAL, 2 ENV, 3 PDET, 4 HRES, 5 FAST, 16 ETIM
 *      (others: SCAL) @vqcodes{VQSCOPE_ACQUISITION_TYPE}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_acquisition_type_query} */
VQSCOPE_API int vqscopeM_single_acquisition_type(int handle, int type);
/** Acquisition type ("AVER?;AVER:TYPE?", reply "state;keyword"): 0 when averaging is off,
 *  else the code of the keyword; -902 for an unknown keyword while averaging is on.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] type receives the acquisition type code (0 when averaging is off)
 *      @vqcodes{VQSCOPE_ACQUISITION_TYPE}
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_acquisition_type_query(int handle, int *type);
/** Averaging state, 0 or 1 ("AVER:STAT %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state averaging state, 0 off or 1 on
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_acquisition_average_query} */
VQSCOPE_API int vqscopeM_single_acquisition_average(int handle, int state);
/** Averaging state ("AVER?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the averaging state
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_acquisition_average_query(int handle, int *state);
/** Average count ("AVER:COUN %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param count average count, sent unchanged
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_acquisition_count_query} */
VQSCOPE_API int vqscopeM_single_acquisition_count(int handle, int count);
/** Average count ("AVER:COUN?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the average count
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_acquisition_count_query(int handle, int *count);
/** Continuous (1) or single (0) acquisition ("INIT:CONT %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state 1 continuous, 0 single
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_acquisition_continuous_query} */
VQSCOPE_API int vqscopeM_single_acquisition_continuous(int handle, int state);
/** Continuous acquisition state ("INIT:CONT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the continuous state
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) */
VQSCOPE_API int vqscopeM_single_acquisition_continuous_query(int handle, int *state);
/** Sweep (trigger) mode ("SWE:MODE %s"): 0 "AUTO", any non-zero value "NORM".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mode 0 "AUTO", any non-zero value "NORM" @vqcodes{VQSCOPE_SWEEP_MODE}
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_trigger_mode_query} */
VQSCOPE_API int vqscopeM_single_trigger_mode(int handle, int mode);
/** Sweep mode ("SWE:MODE?"): "AUTO" 0, "NORM" 1, any other reply -902.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mode receives 0 ("AUTO") or 1 ("NORM") @vqcodes{VQSCOPE_SWEEP_MODE}
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_trigger_mode_query(int handle, int *mode);
/** View of averaged records ("AVER:VIEW %s"): 1 "SEGM", any other value "AVER".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param view 1 "SEGM", any other value "AVER"
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_average_view_query} */
VQSCOPE_API int vqscopeM_average_view(int handle, int view);
/** View of averaged records ("AVER:VIEW?"): "SEGM" 1, "AVER" 0, any other reply -902.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] view receives 1 ("SEGM") or 0 ("AVER")
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_average_view_query(int handle, int *view);
/** View of envelope records ("AVER:ENV:VIEW %s"): 1 "MAX", any other value "MIN".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param view 1 "MAX", any other value "MIN"
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_envelope_view_query} */
VQSCOPE_API int vqscopeM_envelope_view(int handle, int view);
/** View of envelope records ("AVER:ENV:VIEW?"): "MAX" 1, "MIN" 0, any other reply -902.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] view receives 1 ("MAX") or 0 ("MIN")
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_envelope_view_query(int handle, int *view);

/** Sets up an acquisition. A non-zero type turns averaging on, sets the type and the average
 *  count; type 0 only turns averaging off (the count is not sent). Then, after 100 ms, the
 *  continuous state and, after another 100 ms, the sweep mode. Blocks for 200 ms, also on a
 *  simulated instrument. Returns the first negative status, else the sweep mode's status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param type acquisition type: 0 averaging off, 1 SCAL, 2 ENV, 3 PDET, 4 HRES, 5 FAST, 16 ETIM
 *      (others: SCAL) @vqcodes{VQSCOPE_ACQUISITION_TYPE}
 *  @param count average count (not sent for type 0)
 *  @param continuous 1 continuous, 0 single acquisition
 *  @param sweep_mode 0 "AUTO", any non-zero value "NORM" @vqcodes{VQSCOPE_SWEEP_MODE}
 *  @return the sweep mode's status, or the first negative status
 *      @vqpair{vqscopeM_acquisition_query} */
VQSCOPE_API int vqscopeM_acquisition(int handle, int type, int count, int continuous, int sweep_mode);
/** Type, count, continuous state and sweep mode by the single queries in that order; stops at
 *  the first negative status, else returns the sweep-mode query's status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] type receives the acquisition type code (0 when averaging is off)
 *      @vqcodes{VQSCOPE_ACQUISITION_TYPE}
 *  @param[out] count receives the average count
 *  @param[out] continuous receives the continuous state
 *  @param[out] sweep_mode receives 0 ("AUTO") or 1 ("NORM") @vqcodes{VQSCOPE_SWEEP_MODE}
 *  @return the sweep-mode query's status, or the first negative status (-902 included) */
VQSCOPE_API int vqscopeM_acquisition_query(int handle, int *type, int *count, int *continuous, int *sweep_mode);

/* ---- arming -------------------------------------------------------------------------- */

/** Arm source: a trigger-source code 0-18 ("ARM:SOUR %s"); -220 for any other code, on a
 *  simulated handle as well.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source arm source, a trigger-source code 0-18
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @return 0 or a positive I/O status; -220 for a code outside 0-18 (nothing sent); a negative I/O
 *      status on failure @vqpair{vqscopeM_single_arm_source_query} */
VQSCOPE_API int vqscopeM_single_arm_source(int handle, int source);
/** Arm source code ("ARM:SOUR?"): returns 0, or -902 for an unknown keyword.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the arm source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @return 0; -902 for an unknown keyword; a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_arm_source_query(int handle, int *source);
/** Arm polarity ("ARM:POL %s"): 0 "NEG", any non-zero value "POS".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param polarity 0 "NEG", any non-zero value "POS"
 *  @return 0 or a positive I/O status on success; a negative status on failure (see the file
 *      description) @vqpair{vqscopeM_single_arm_polarity_query} */
VQSCOPE_API int vqscopeM_single_arm_polarity(int handle, int polarity);
/** Arm polarity ("ARM:POL?"): "NEG" 0, "POS" 1, any other reply -902.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] polarity receives 0 ("NEG") or 1 ("POS")
 *  @return 0 or a positive I/O status on success; -902 for a reply that matches no keyword; another
 *      negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_arm_polarity_query(int handle, int *polarity);

/** Arm source, polarity, then the trigger level of that source (sent only for sources 10-14,
 *  the inputs and the external input). Returns the first negative status, else the level's.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source arm source, a trigger-source code 0-18
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param polarity 0 "NEG", any non-zero value "POS"
 *  @param level trigger level in volts (sent only for sources 10-14) @vqunit{V}
 *  @return the last call's status, or the first negative status (-220 for a source outside 0-18)
 *      @vqpair{vqscopeM_arm_query} */
VQSCOPE_API int vqscopeM_arm(int handle, int source, int polarity, double level);
/** Arm source and polarity; for source 14 (external) also the external trigger level,
 *  for any other source 0 is written as the level. Returns the first negative status, else
 *  the level query's status (source 14) or the polarity query's.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the arm source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @param[out] polarity receives 0 ("NEG") or 1 ("POS")
 *  @param[out] level receives the external trigger level in volts (source 14), else 0 @vqunit{V}
 *  @return the level query's status (source 14) or the polarity query's, or the first negative
 *      status */
VQSCOPE_API int vqscopeM_arm_query(int handle, int *source, int *polarity, double *level);

#ifdef __cplusplus
}
#endif
#endif
