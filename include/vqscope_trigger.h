/* vqscope_trigger.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_TRIGGER_H
#define VQSCOPE_TRIGGER_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
