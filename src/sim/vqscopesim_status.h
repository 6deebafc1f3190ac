/* vqscopesim_status.h - simulator twins of the status registers, calibration and housekeeping
 * queries, trigger outputs, external output and reference oscillator. Include <vqscopesim.h>.
 *
 * Setters store their value in the records of vqscopesim_state.h and the matching query reads
 * it back. The simulated instrument never has an error, an event, a failing self test or a
 * calibration to report, so those queries give fixed answers. Every twin returns 0 unless its
 * comment names a refusal; none returns a negative status. */
#ifndef VQSCOPESIM_STATUS_H
#define VQSCOPESIM_STATUS_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- status enables (vqscopesim_var_status_state) ---- */

/** Stores status_enable. */
VQSCOPE_API int vqscopesim_status_register_enable(int value);
/** Reads status_enable. */
VQSCOPE_API int vqscopesim_status_register_enable_query(int *value);
/** Stores standard_enable. */
VQSCOPE_API int vqscopesim_standard_register_enable(int value);
/** Reads standard_enable. */
VQSCOPE_API int vqscopesim_standard_register_enable_query(int *value);
/** Stores frequency_enable. */
VQSCOPE_API int vqscopesim_single_frequency_register_enable(int value);
/** Reads frequency_enable. */
VQSCOPE_API int vqscopesim_single_frequency_register_enable_query(int *value);
/** Stores test_enable. */
VQSCOPE_API int vqscopesim_single_test_register_enable(int value);
/** Reads test_enable. */
VQSCOPE_API int vqscopesim_single_test_register_enable_query(int *value);
/** Stores operation_enable. */
VQSCOPE_API int vqscopesim_single_operation_register_enable(int value);
/** Reads operation_enable. */
VQSCOPE_API int vqscopesim_single_operation_register_enable_query(int *value);
/** Stores questionable_enable. */
VQSCOPE_API int vqscopesim_single_questionable_register_enable(int value);
/** Reads questionable_enable. */
VQSCOPE_API int vqscopesim_single_questionable_register_enable_query(int *value);
/** Stores voltage_enable. */
VQSCOPE_API int vqscopesim_single_voltage_register_enable(int value);
/** Reads voltage_enable. */
VQSCOPE_API int vqscopesim_single_voltage_register_enable_query(int *value);
/** Stores calibration_enable. */
VQSCOPE_API int vqscopesim_single_calibration_register_enable(int value);
/** Reads calibration_enable. */
VQSCOPE_API int vqscopesim_single_calibration_register_enable_query(int *value);
/** Stores digitizer1_enable for digitizer 1, digitizer2_enable for every other number. */
VQSCOPE_API int vqscopesim_single_digitizer_register_enable(int digitizer, int value);
/** Reads the field chosen as by vqscopesim_single_digitizer_register_enable. */
VQSCOPE_API int vqscopesim_single_digitizer_register_enable_query(int digitizer, int *value);

/* ---- event and condition registers: always 0 ---- */

/** Writes 0. */
VQSCOPE_API int vqscopesim_single_status_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_standard_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_frequency_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_test_register_query(int *value);
/** Writes 0 (no trigger or limit-test event is ever flagged). */
VQSCOPE_API int vqscopesim_single_operation_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_questionable_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_voltage_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_calibration_register_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_frequency_register_condition_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_test_register_condition_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_operation_register_condition_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_questionable_register_condition_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_voltage_register_condition_query(int *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_single_calibration_register_condition_query(int *value);
/** Writes 0; returns 1 when @p digitizer is above half the input count (integer division). */
VQSCOPE_API int vqscopesim_single_digitizer_register_query(int digitizer, int *value);
/** Writes 0; returns 1 when @p digitizer is above half the input count (integer division). */
VQSCOPE_API int vqscopesim_single_digitizer_register_condition_query(int digitizer, int *value);

/* ---- trigger outputs: index 0-7 TTLT0-TTLT7 (vqscopesim_ttl_trigger), 8-9 ECLT0-ECLT1
 * (vqscopesim_ecl_trigger); any other index is refused with 1 ---- */

/** Stores the output's enable. */
VQSCOPE_API int vqscopesim_single_output_trigger_enable(int line, int state);
/** Stores the output's source code. */
VQSCOPE_API int vqscopesim_single_output_trigger_source(int line, int source);
/** Stores the output's polarity. */
VQSCOPE_API int vqscopesim_single_output_trigger_polarity(int line, int polarity);
/** Stores the output's drive mode. */
VQSCOPE_API int vqscopesim_output_trigger_mode(int line, int mode);
/** Reads the output's enable; a bad index writes 0 and returns 1. */
VQSCOPE_API int vqscopesim_single_output_trigger_state_query(int line, int *state);
/** Reads the output's source; a bad index writes 1 and returns 1. */
VQSCOPE_API int vqscopesim_single_output_trigger_source_query(int line, int *source);
/** Reads the output's polarity; a bad index writes 1 and returns 1. */
VQSCOPE_API int vqscopesim_single_output_trigger_polarity_query(int line, int *polarity);
/** Reads the output's drive mode; a bad index writes 0 and returns 1. */
VQSCOPE_API int vqscopesim_output_trigger_mode_query(int line, int *mode);
/** Writes 0 (nothing is sensed on a simulated line); @p line is not used. */
VQSCOPE_API int vqscopesim_input_trigger_query(int line, int *state);

/* ---- external output (vqscopesim_ext_output) ---- */

/** Stores enable. */
VQSCOPE_API int vqscopesim_single_output_external_enable(int state);
/** Reads enable. */
VQSCOPE_API int vqscopesim_single_output_external_state_query(int *state);
/** Stores source. */
VQSCOPE_API int vqscopesim_single_output_external_source(int source);
/** Reads source. */
VQSCOPE_API int vqscopesim_single_output_external_source_query(int *source);
/** Stores polarity. */
VQSCOPE_API int vqscopesim_single_output_external_polarity(int polarity);
/** Reads polarity. */
VQSCOPE_API int vqscopesim_single_output_external_polarity_query(int *polarity);
/** Stores pulse_mode. */
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode(int mode);
/** Reads pulse_mode. */
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode_query(int *mode);
/** Stores pulse_period. */
VQSCOPE_API int vqscopesim_single_output_external_pulse_period(double period);
/** Reads pulse_period. */
VQSCOPE_API int vqscopesim_single_output_external_pulse_period_query(double *period);
/** Stores event_time. */
VQSCOPE_API int vqscopesim_output_event_time(double time);
/** Reads event_time. */
VQSCOPE_API int vqscopesim_output_event_time_query(double *time);

/* ---- reference oscillator ---- */

/** Stores rosc_state. */
VQSCOPE_API int vqscopesim_single_output_reference_oscillator_enable(int state);
/** Reads rosc_state. */
VQSCOPE_API int vqscopesim_single_output_reference_oscillator_query(int *state);
/** Stores rosc_source. */
VQSCOPE_API int vqscopesim_single_reference_oscillator_source(int source);
/** Reads rosc_source. */
VQSCOPE_API int vqscopesim_single_reference_oscillator_source_query(int *source);

/* ---- calibration and housekeeping: fixed answers ---- */

/** Writes 0 (calibration passed). */
VQSCOPE_API int vqscopesim_calibrate(int *result);
/** Writes 1 to each of the three values. */
VQSCOPE_API int vqscopesim_calibrate_date(uint16_t *first, uint16_t *second, uint16_t *third);
/** Writes 0 (self test passed). */
VQSCOPE_API int vqscopesim_self_test(int *result);
/** Writes 0 (the error queue is empty). */
VQSCOPE_API int vqscopesim_error_count(int *count);
/** Writes 0 (no error). */
VQSCOPE_API int vqscopesim_error_next(int *code);
/** Writes 0. */
VQSCOPE_API int vqscopesim_operation_complete(int *flag);
/** Writes -273.0. */
VQSCOPE_API int vqscopesim_temperature(double *value);
/** Writes 0. */
VQSCOPE_API int vqscopesim_memory(int *value);
/** Writes 10e6 (10 MHz). */
VQSCOPE_API int vqscopesim_reference_oscillator_frequency(double *value);
/** Stores the system restore selector. */
VQSCOPE_API int vqscopesim_system_restore(uint16_t value);
/** Reads the system restore selector. */
VQSCOPE_API int vqscopesim_system_restore_query(uint16_t *value);
/** Stores the identification LED state in vqscope_host_output_state. */
VQSCOPE_API int vqscopesim_identification_led(int state);
/** Reads vqscope_host_output_state. */
VQSCOPE_API int vqscopesim_identification_led_query(int *state);

#ifdef __cplusplus
}
#endif
#endif
