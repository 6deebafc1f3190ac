/** @file
 * vqscopesim_data.h - simulator twins of acquisition control, transfer formats, the waveform
 * preamble and the reference channel settings; include <vqscopesim.h>.
 *
 * Each twin takes the public function's arguments after the handle. A channel index outside
 * 0-11 is refused with 1 and nothing is touched. */
#ifndef VQSCOPESIM_DATA_H
#define VQSCOPESIM_DATA_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- acquisition control: always finished, untriggered, never running ---- */

/** Stores @p value as the arm record's `armed`. Returns 0.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_soft_arm(int value);
/** Writes the stored `armed`. Returns 0.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_arm_state_query(int *state);
/** Writes 0 (not running). Returns 0.
 *  @param running receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_initiate_query(int *running);
/** Writes 1 (complete). Returns 0.
 *  @param complete receives 1
 *  @return always 0 */
VQSCOPE_API int vqscopesim_capture_complete_query(int *complete);
/** Writes 0 (no trigger event). Returns 0.
 *  @param triggered receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_event_query(int *triggered);
/** Writes 0.0. Returns 0.
 *  @param timestamp receives 0.0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_trigger_timestamp(double *timestamp);

/* ---- transfer formats ---- */

/** Stores both values unchanged in the data format record. Returns 0.
 *  @param number_format value to store, as given
 *  @param bits value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_format_data(int number_format, int bits);
/** Writes the stored number format and bits. Returns 0.
 *  @param number_format receives the stored value
 *  @param bits receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_format_data_query(int *number_format, int *bits);
/** Stores the precision pair. Returns 0.
 *  @param first value to store, as given
 *  @param second value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_format_precision(uint16_t first, uint16_t second);
/** Writes the stored precision pair. Returns 0.
 *  @param first receives the stored value
 *  @param second receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_format_precision_query(uint16_t *first, uint16_t *second);
/** Stores @p mode unchanged as the horizontal record's `interpolation`. Returns 0.
 *  @param mode value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_interpolation(int mode);
/** Writes the stored interpolation. Returns 0.
 *  @param mode receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_interpolation_query(int *mode);

/** The preamble of @p channel from its channel record; y_increment is `range` for the real
 *  transfer format and `range` / 2^bits otherwise, with the format in force now. Returns 0,
 *  or 1 for a channel outside 0-11 (nothing written).
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param kind receives the record kind (0: no waveform)
 *  @param points receives the point count
 *  @param attribute receives the attribute
 *  @param x_increment receives the time between points in seconds
 *  @param x_origin receives the time of the first point in seconds
 *  @param y_increment receives the volts per code
 *  @param y_origin receives the volts of code 0
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_read_waveform_preamble(int channel, int *kind, uint32_t *points,
                                                  int *attribute, double *x_increment,
                                                  double *x_origin, double *y_increment,
                                                  double *y_origin);

/* ---- reference channels: the channel record of any index 0-11 ---- */

/** Stores `enabled`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param state value to store, as given
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_enable(int channel, int state);
/** Writes `enabled`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param state receives the stored value
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_query(int channel, int *state);
/** Stores `range`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param range value to store, as given
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_range(int channel, double range);
/** Writes `range`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param range receives the stored value
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_range_query(int channel, double *range);
/** Stores `offset`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param offset value to store, as given
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_offset(int channel, double offset);
/** Writes `offset`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param offset receives the stored value
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_offset_query(int channel, double *offset);
/** Sets `offset` to (0.5 - position) * `range`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param position vertical position, a fraction of the screen
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_position(int channel, double position);
/** Writes 0.5 - `offset` / `range`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param position receives the stored value
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_position_query(int channel, double *position);
/** Stores `format` unchanged. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param format value to store, as given
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_format(int channel, int format);
/** Writes `format`. Returns 0, or 1 for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param format receives the stored value
 *  @return 0, or 1 for a channel outside 0-11 (nothing touched) */
VQSCOPE_API int vqscopesim_reference_format_query(int channel, int *format);

#ifdef __cplusplus
}
#endif
#endif
