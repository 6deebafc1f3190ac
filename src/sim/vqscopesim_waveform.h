/* vqscopesim_waveform.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_WAVEFORM_H
#define VQSCOPESIM_WAVEFORM_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
