/* vqscopesim_measure.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_MEASURE_H
#define VQSCOPESIM_MEASURE_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
