/** @file
 * vqscopesim_vertical.h - simulator twins of the input channel front end; include
 * <vqscopesim.h>.
 *
 * Each takes the channel index as the public function's caller passed it. "Input check":
 * an index below 0 or at or above the simulated input count (2 or 4) is refused and nothing
 * is stored or written. Every twin returns 0 on success. */
#ifndef VQSCOPESIM_VERTICAL_H
#define VQSCOPESIM_VERTICAL_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Stores the channel record's `range` of any channel index 0-11 (no input check); any
 *  other index returns 1 and stores nothing.
 *  @param channel channel index 0-11 (no input check)
 *  @param range range in volts peak to peak
 *  @return 0, or 1 for an index outside 0-11 */
VQSCOPE_API int vqscopesim_single_input_range(int channel, double range);
/** Input check (returns 1); writes the channel record's `range`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param range receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_range_query(int channel, double *range);
/** Stores the channel record's `offset` of any channel index 0-11 (no input check); any
 *  other index returns 1 and stores nothing.
 *  @param channel channel index 0-11 (no input check)
 *  @param offset offset in volts
 *  @return 0, or 1 for an index outside 0-11 */
VQSCOPE_API int vqscopesim_single_input_offset(int channel, double offset);
/** Input check (returns 1); writes the channel record's `offset`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param offset receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_offset_query(int channel, double *offset);
/** Input check (returns 1); `offset` becomes (0.5 - position) times `range`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param position vertical position, a fraction of the screen
 *  @return 0, or 1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_input_position(int channel, double position);
/** Input check (returns 1); writes 0.5 - `offset` / `range`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param position receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_input_position_query(int channel, double *position);
/** Multiplies the input's `range` by 2 to the power @p power (any sign); 1 for a channel the
 *  model lacks, nothing changed.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param power power of 2 to scale the range by (any sign)
 *  @return 0, or 1 for a channel the model lacks (nothing changed) */
VQSCOPE_API int vqscopesim_input_range_increment(int channel, int power);
/** Input check (returns 1); stores the input record's `protection`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param state value to store, as given
 *  @return 0, or 1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_input_protection_state(int channel, int state);
/** Input check (returns 1); writes `protection`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param state receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_input_protection_state_query(int channel, int *state);

/** Input check (returns -1); stores the input record's `coupling` code as given.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param coupling coupling code, stored as given
 *  @return 0, or -1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_single_input_coupling(int channel, int coupling);
/** Input check (returns 1); writes `coupling`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param coupling receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_coupling_query(int channel, int *coupling);
/** Input check (returns -1); stores `impedance` in ohms.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param impedance impedance in ohms
 *  @return 0, or -1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_single_input_impedance(int channel, double impedance);
/** Input check (returns 1); writes `impedance`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param impedance receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_impedance_query(int channel, double *impedance);
/** Input check (returns -1); stores `filter`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param filter value to store, as given
 *  @return 0, or -1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_single_input_filter(int channel, int filter);
/** Input check (returns 1); writes `filter`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param filter receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_filter_query(int channel, int *filter);
/** Input check (returns -1); stores `attenuation`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param attenuation value to store, as given
 *  @return 0, or -1 when the input check refuses (nothing stored) */
VQSCOPE_API int vqscopesim_single_input_attenuation(int channel, double attenuation);
/** Input check (returns 1); writes `attenuation`.
 *  @param channel channel index (input check: 0 to the simulated input count - 1)
 *  @param attenuation receives the stored value
 *  @return 0, or 1 when the input check refuses (output untouched) */
VQSCOPE_API int vqscopesim_single_input_attenuation_query(int channel, double *attenuation);

#ifdef __cplusplus
}
#endif
#endif
