/* vqscopesim_instrument.h - the simulated instrument as a whole: opening, identity, reset,
 * and the timebase setters the reset relies on. Include <vqscopesim.h>. */
#ifndef VQSCOPESIM_INSTRUMENT_H
#define VQSCOPESIM_INSTRUMENT_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Opens the simulated instrument when @p resource contains "SIM": writes the handle (0-31)
 *  that encodes family, platform and input count, sets the channel counts, resets, returns 0.
 *  Any other resource: -1, nothing touched. The two flags are ignored. */
VQSCOPE_API int vqscopesim_initialize(const char *resource, int id_query, int reset, int *handle);
/** Returns 0; state and waveforms survive until the next reset. */
VQSCOPE_API int vqscopesim_close(void);
/** Identification of @p handle, e.g. "VQAR,VQ7312VXI,SIMULATION" (at most 26 bytes). */
VQSCOPE_API int vqscopesim_idn(int handle, char *buffer);
/** Inputs from bit 0 of @p handle (4 or 2); 4 for the other two counts. */
VQSCOPE_API int vqscopesim_num_of_chan(int handle, int *inputs, int *second, int *third);
/** Puts every record into its default state; returns 0. */
VQSCOPE_API int vqscopesim_reset(void);
/** Does what vqscopesim_reset does. */
VQSCOPE_API int vqscopesim_auto_setup(void);

/** New point count; the sample rate stays on the ladder and the record time follows. */
VQSCOPE_API int vqscopesim_single_horizontal_points(uint32_t points);
/** New record time; the sample rate snaps to the ladder and the point count follows. */
VQSCOPE_API int vqscopesim_single_horizontal_time(double time);
/** Horizontal offset time. */
VQSCOPE_API int vqscopesim_single_horizontal_offset_time(double offset);
/** Channel on/off of any channel index 0-11 (no input check). */
VQSCOPE_API int vqscopesim_channel_enable(int channel, int state);

#ifdef __cplusplus
}
#endif
#endif
