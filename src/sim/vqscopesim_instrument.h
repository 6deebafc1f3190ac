/** @file
 * vqscopesim_instrument.h - the simulated instrument as a whole: opening, identity, reset,
 * and the timebase setters the reset relies on. Include <vqscopesim.h>. */
#ifndef VQSCOPESIM_INSTRUMENT_H
#define VQSCOPESIM_INSTRUMENT_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Opens the simulated instrument when @p resource contains "SIM": writes the handle (0-31)
 *  that encodes family, platform and input count, sets the channel counts, resets, returns 0.
 *  Any other resource: -1, nothing touched. The two flags are ignored.
 *  @param resource resource string; must contain "SIM"
 *  @param id_query ignored
 *  @param reset ignored
 *  @param handle receives the simulated handle 0-31
 *  @return 0 when opened, -1 for a resource without "SIM" (nothing touched) */
VQSCOPE_API int vqscopesim_initialize(const char *resource, int id_query, int reset, int *handle);
/** Returns 0; state and waveforms survive until the next reset.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_close(void);
/** Identification of @p handle, e.g. "VQAR,VQ7312VXI,SIMULATION" (at most 26 bytes).
 *  @param handle simulated handle 0-31
 *  @param buffer receives the identification (at least 26 bytes)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_idn(int handle, char *buffer);
/** Inputs from bit 0 of @p handle (4 or 2); 4 for the other two counts.
 *  @param handle simulated handle 0-31
 *  @param inputs receives 4 or 2 (from bit 0 of @p handle)
 *  @param second receives 4
 *  @param third receives 4
 *  @return always 0 */
VQSCOPE_API int vqscopesim_num_of_chan(int handle, int *inputs, int *second, int *third);
/** Puts every record into its default state; returns 0.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_reset(void);
/** Does what vqscopesim_reset does.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_auto_setup(void);

/** New point count; the sample rate stays on the ladder and the record time follows.
 *  @param points record length in points
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_points(uint32_t points);
/** New record time; the sample rate snaps to the ladder and the point count follows.
 *  @param time record time in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_time(double time);
/** Horizontal offset time.
 *  @param offset offset time in seconds
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_horizontal_offset_time(double offset);
/** Channel on/off of any channel index 0-11 (no input check).
 *  @param channel channel index 0-11
 *  @param state 1 on, 0 off (stored as given)
 *  @return 0, or 1 for an index outside 0-11 */
VQSCOPE_API int vqscopesim_channel_enable(int channel, int state);

#ifdef __cplusplus
}
#endif
#endif
