/* vqscopesim_vertical.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_VERTICAL_H
#define VQSCOPESIM_VERTICAL_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
