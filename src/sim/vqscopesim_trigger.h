/* vqscopesim_trigger.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_TRIGGER_H
#define VQSCOPESIM_TRIGGER_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
