/* vqscopesim_calc.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_CALC_H
#define VQSCOPESIM_CALC_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
