/* vqscope_calc.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_CALC_H
#define VQSCOPE_CALC_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
