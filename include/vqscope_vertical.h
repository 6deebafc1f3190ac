/* vqscope_vertical.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_VERTICAL_H
#define VQSCOPE_VERTICAL_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
