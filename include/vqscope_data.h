/* vqscope_data.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_DATA_H
#define VQSCOPE_DATA_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
