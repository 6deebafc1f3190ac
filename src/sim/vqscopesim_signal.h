/** @file
 * vqscopesim_signal.h - simulator twins of the acquisition starts; include <vqscopesim.h>.
 *
 * Each takes a new acquisition of the test signals set with vqscopeM_sim_signal (see
 * vqscope_simulation.h): every enabled input with a signal gets a record sampled at the current
 * timebase, the noise generator moving on. Without any signal nothing changes. */
#ifndef VQSCOPESIM_SIGNAL_H
#define VQSCOPESIM_SIGNAL_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Starts an acquisition: takes one of the signals at once.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_initiate(void);
/** Forces a trigger: takes an acquisition of the signals at once.
 *  @return always 0 */
VQSCOPE_API int vqscopesim_soft_trigger(void);
/** Starts an acquisition and waits for it: takes one of the signals at once.
 *  @param limit time limit in seconds, not used (the acquisition is complete on return)
 *  @return always 0 */
VQSCOPE_API int vqscopesim_capture_waveform(int limit);

#ifdef __cplusplus
}
#endif
#endif
