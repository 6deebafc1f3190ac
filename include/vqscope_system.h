/* vqscope_system.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_SYSTEM_H
#define VQSCOPE_SYSTEM_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
