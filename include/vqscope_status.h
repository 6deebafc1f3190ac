/* vqscope_status.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_STATUS_H
#define VQSCOPE_STATUS_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
