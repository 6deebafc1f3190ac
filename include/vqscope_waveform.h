/* vqscope_waveform.h - part of the vqscope driver interface; include <vqscope.h>. */
#ifndef VQSCOPE_WAVEFORM_H
#define VQSCOPE_WAVEFORM_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif
