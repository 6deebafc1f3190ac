/* vqscopesim_vertical.h - simulator twins of the input channel front end; include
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
 *  other index returns 1 and stores nothing. */
VQSCOPE_API int vqscopesim_single_input_range(int channel, double range);
/** Input check (returns 1); writes the channel record's `range`. */
VQSCOPE_API int vqscopesim_single_input_range_query(int channel, double *range);
/** Stores the channel record's `offset` of any channel index 0-11 (no input check); any
 *  other index returns 1 and stores nothing. */
VQSCOPE_API int vqscopesim_single_input_offset(int channel, double offset);
/** Input check (returns 1); writes the channel record's `offset`. */
VQSCOPE_API int vqscopesim_single_input_offset_query(int channel, double *offset);
/** Input check (returns 1); `offset` becomes (0.5 - position) times `range`. */
VQSCOPE_API int vqscopesim_input_position(int channel, double position);
/** Input check (returns 1); writes 0.5 - `offset` / `range`. */
VQSCOPE_API int vqscopesim_input_position_query(int channel, double *position);
/** Multiplies the input's `range` by 2 to the power @p power (any sign); 1 for a channel the
 *  model lacks, nothing changed. */
VQSCOPE_API int vqscopesim_input_range_increment(int channel, int power);
/** Input check (returns 1); stores the input record's `protection`. */
VQSCOPE_API int vqscopesim_input_protection_state(int channel, int state);
/** Input check (returns 1); writes `protection`. */
VQSCOPE_API int vqscopesim_input_protection_state_query(int channel, int *state);

/** Input check (returns -1); stores the input record's `coupling` code as given. */
VQSCOPE_API int vqscopesim_single_input_coupling(int channel, int coupling);
/** Input check (returns 1); writes `coupling`. */
VQSCOPE_API int vqscopesim_single_input_coupling_query(int channel, int *coupling);
/** Input check (returns -1); stores `impedance` in ohms. */
VQSCOPE_API int vqscopesim_single_input_impedance(int channel, double impedance);
/** Input check (returns 1); writes `impedance`. */
VQSCOPE_API int vqscopesim_single_input_impedance_query(int channel, double *impedance);
/** Input check (returns -1); stores `filter`. */
VQSCOPE_API int vqscopesim_single_input_filter(int channel, int filter);
/** Input check (returns 1); writes `filter`. */
VQSCOPE_API int vqscopesim_single_input_filter_query(int channel, int *filter);
/** Input check (returns -1); stores `attenuation`. */
VQSCOPE_API int vqscopesim_single_input_attenuation(int channel, double attenuation);
/** Input check (returns 1); writes `attenuation`. */
VQSCOPE_API int vqscopesim_single_input_attenuation_query(int channel, double *attenuation);

#ifdef __cplusplus
}
#endif
#endif
