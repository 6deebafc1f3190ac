/** @file
 * vqscopesim.h - the simulated instrument: its state records and every simulator twin.
 *
 * A public vqscopeM_ function called with a handle below 32 calls the vqscopesim_ twin of the
 * same name; the twins can also be called directly, for example by tests.
 */
#ifndef VQSCOPESIM_H
#define VQSCOPESIM_H

#include "vqscopesim_state.h"
#include "vqscopesim_instrument.h"
#include "vqscopesim_setup.h"
#include "vqscopesim_vertical.h"
#include "vqscopesim_trigger.h"
#include "vqscopesim_data.h"
#include "vqscopesim_waveform.h"
#include "vqscopesim_measure.h"
#include "vqscopesim_calc.h"
#include "vqscopesim_status.h"
#include "vqscopesim_signal.h"

#endif
