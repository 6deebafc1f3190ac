/* vqscope_measure.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_MEASURE_H
#define VQSCOPE_MEASURE_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
