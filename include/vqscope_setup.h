/* vqscope_setup.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_SETUP_H
#define VQSCOPE_SETUP_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
