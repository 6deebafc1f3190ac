/* vqscopesim_status.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_STATUS_H
#define VQSCOPESIM_STATUS_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
