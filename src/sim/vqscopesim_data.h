/* vqscopesim_data.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_DATA_H
#define VQSCOPESIM_DATA_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
