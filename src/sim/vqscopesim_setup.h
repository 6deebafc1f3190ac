/* vqscopesim_setup.h - simulator twins; include <vqscopesim.h>. */
#ifndef VQSCOPESIM_SETUP_H
#define VQSCOPESIM_SETUP_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
