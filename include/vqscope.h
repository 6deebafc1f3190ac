/** @file
 * vqscope.h - the vqscope oscilloscope driver interface.
 *
 * Open an instrument with vqscopeM_initialize (a resource string containing "SIM" opens the
 * in-process simulated instrument), call any vqscopeM_ function with the handle, and close it
 * with vqscopeM_close. Every function returns a status code (VQSCOPE_SUCCESS or a positive
 * value on success, a negative value on failure) and leaves its outputs untouched on failure,
 * except where its documentation says what it writes first: vqscopeM_card (the last entry
 * examined), the sized reads (the length they could not hold), the error queue reads (the
 * codes taken from the queue before a failure), vqscopeM_download_record (the points read
 * before a failed block), the aggregates (the outputs of the steps that succeeded) and the
 * keyword queries whose first value is written before a later keyword is refused.
 * The driver may be called from several threads (see the session locks in vqscope_core.h).
 *
 * Arrays that the instrument sizes: prefer vqscopeM_read_waveform_sized and
 * vqscopeM_errors_sized (extensions), which never write more than the caller's capacity and
 * report a longer record or queue with VQSCOPE_ERROR_CAPACITY, to vqscopeM_read_waveform and
 * vqscopeM_errors, which write as much as the instrument reports at the time of the call.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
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
#include "vqscope_simulation.h"

#endif
