/** @file
 * vqscope.h - the vqscope oscilloscope driver interface.
 *
 * Open an instrument with vqscopeM_initialize (a resource string containing "SIM" opens the
 * in-process simulated instrument), call any vqscopeM_ function with the handle, and close it
 * with vqscopeM_close. Every function returns a status code (VQSCOPE_SUCCESS or a positive
 * value on success, a negative value on failure) and leaves its outputs untouched on failure.
 * Calls on one handle must not overlap; calls on simulated handles must not overlap at all.
 */
#ifndef VQSCOPE_H
#define VQSCOPE_H

#include "vqscope_types.h"
#include "vqscope_core.h"
#include "vqscope_system.h"
#include "vqscope_setup.h"
#include "vqscope_vertical.h"
#include "vqscope_trigger.h"
#include "vqscope_data.h"
#include "vqscope_waveform.h"
#include "vqscope_measure.h"
#include "vqscope_calc.h"
#include "vqscope_status.h"

#endif
