/** @file
 * vqscopesim_status.h - simulator twins of the status registers, calibration and housekeeping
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

/** Stores status_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_status_register_enable(int value);
/** Reads status_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_status_register_enable_query(int *value);
/** Stores standard_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_standard_register_enable(int value);
/** Reads standard_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_standard_register_enable_query(int *value);
/** Stores frequency_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_frequency_register_enable(int value);
/** Reads frequency_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_frequency_register_enable_query(int *value);
/** Stores test_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_test_register_enable(int value);
/** Reads test_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_test_register_enable_query(int *value);
/** Stores operation_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_operation_register_enable(int value);
/** Reads operation_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_operation_register_enable_query(int *value);
/** Stores questionable_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_questionable_register_enable(int value);
/** Reads questionable_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_questionable_register_enable_query(int *value);
/** Stores voltage_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_voltage_register_enable(int value);
/** Reads voltage_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_voltage_register_enable_query(int *value);
/** Stores calibration_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calibration_register_enable(int value);
/** Reads calibration_enable.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calibration_register_enable_query(int *value);
/** Stores digitizer1_enable for digitizer 1, digitizer2_enable for every other number.
 *  @param digitizer digitizer number (1, or any other number for digitizer 2)
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_digitizer_register_enable(int digitizer, int value);
/** Reads the field chosen as by vqscopesim_single_digitizer_register_enable.
 *  @param digitizer digitizer number (1, or any other number for digitizer 2)
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_digitizer_register_enable_query(int digitizer, int *value);

/* ---- event and condition registers: always 0 ---- */

/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_status_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_standard_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_frequency_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_test_register_query(int *value);
/** Writes 0 (no trigger or limit-test event is ever flagged).
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_operation_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_questionable_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_voltage_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calibration_register_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_frequency_register_condition_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_test_register_condition_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_operation_register_condition_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_questionable_register_condition_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_voltage_register_condition_query(int *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_calibration_register_condition_query(int *value);
/** Writes 0; returns 1 when @p digitizer is above half the input count (integer division).
 *  @param digitizer digitizer number
 *  @param value receives 0
 *  @return 0, or 1 when @p digitizer is above half the input count */
VQSCOPE_API int vqscopesim_single_digitizer_register_query(int digitizer, int *value);
/** Writes 0; returns 1 when @p digitizer is above half the input count (integer division).
 *  @param digitizer digitizer number
 *  @param value receives 0
 *  @return 0, or 1 when @p digitizer is above half the input count */
VQSCOPE_API int vqscopesim_single_digitizer_register_condition_query(int digitizer, int *value);

/* ---- trigger outputs: index 0-7 TTLT0-TTLT7 (vqscopesim_ttl_trigger), 8-9 ECLT0-ECLT1
 * (vqscopesim_ecl_trigger); any other index is refused with 1 ---- */

/** Stores the output's enable.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param state value to store, as given
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_enable(int line, int state);
/** Stores the output's source code.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param source value to store, as given
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_source(int line, int source);
/** Stores the output's polarity.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param polarity value to store, as given
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_polarity(int line, int polarity);
/** Stores the output's drive mode.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param mode value to store, as given
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_output_trigger_mode(int line, int mode);
/** Reads the output's enable; a bad index writes 0 and returns 1.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param state receives the stored enable (0 when refused)
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_state_query(int line, int *state);
/** Reads the output's source; a bad index writes 1 and returns 1.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param source receives the stored source (1 when refused)
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_source_query(int line, int *source);
/** Reads the output's polarity; a bad index writes 1 and returns 1.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param polarity receives the stored polarity (1 when refused)
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_single_output_trigger_polarity_query(int line, int *polarity);
/** Reads the output's drive mode; a bad index writes 0 and returns 1.
 *  @param line trigger output index 0-9 (refused with 1 otherwise)
 *  @param mode receives the stored drive mode (0 when refused)
 *  @return 0, or 1 for an index outside 0-9 */
VQSCOPE_API int vqscopesim_output_trigger_mode_query(int line, int *mode);
/** Writes 0 (nothing is sensed on a simulated line); @p line is not used.
 *  @param line not used
 *  @param state receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_input_trigger_query(int line, int *state);

/* ---- external output (vqscopesim_ext_output) ---- */

/** Stores enable.
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_enable(int state);
/** Reads enable.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_state_query(int *state);
/** Stores source.
 *  @param source value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_source(int source);
/** Reads source.
 *  @param source receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_source_query(int *source);
/** Stores polarity.
 *  @param polarity value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_polarity(int polarity);
/** Reads polarity.
 *  @param polarity receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_polarity_query(int *polarity);
/** Stores pulse_mode.
 *  @param mode value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode(int mode);
/** Reads pulse_mode.
 *  @param mode receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode_query(int *mode);
/** Stores pulse_period.
 *  @param period value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_pulse_period(double period);
/** Reads pulse_period.
 *  @param period receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_external_pulse_period_query(double *period);
/** Stores event_time.
 *  @param time value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_output_event_time(double time);
/** Reads event_time.
 *  @param time receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_output_event_time_query(double *time);

/* ---- reference oscillator ---- */

/** Stores rosc_state.
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_reference_oscillator_enable(int state);
/** Reads rosc_state.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_output_reference_oscillator_query(int *state);
/** Stores rosc_source.
 *  @param source value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_reference_oscillator_source(int source);
/** Reads rosc_source.
 *  @param source receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_single_reference_oscillator_source_query(int *source);

/* ---- calibration and housekeeping: fixed answers ---- */

/** Writes 0 (calibration passed).
 *  @param result receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calibrate(int *result);
/** Writes 1 to each of the three values.
 *  @param first receives 1
 *  @param second receives 1
 *  @param third receives 1
 *  @return always 0 */
VQSCOPE_API int vqscopesim_calibrate_date(uint16_t *first, uint16_t *second, uint16_t *third);
/** Writes 0 (self test passed).
 *  @param result receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_self_test(int *result);
/** Writes 0 (the error queue is empty).
 *  @param count receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_error_count(int *count);
/** Writes 0 (no error).
 *  @param code receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_error_next(int *code);
/** Writes 0.
 *  @param flag receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_operation_complete(int *flag);
/** Writes -273.0.
 *  @param value receives -273.0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_temperature(double *value);
/** Writes 0.
 *  @param value receives 0
 *  @return always 0 */
VQSCOPE_API int vqscopesim_memory(int *value);
/** Writes 10e6 (10 MHz).
 *  @param value receives 10e6
 *  @return always 0 */
VQSCOPE_API int vqscopesim_reference_oscillator_frequency(double *value);
/** Stores the system restore selector.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_system_restore(uint16_t value);
/** Reads the system restore selector.
 *  @param value value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_system_restore_query(uint16_t *value);
/** Stores the identification LED state in vqscope_host_output_state.
 *  @param state value to store, as given
 *  @return always 0 */
VQSCOPE_API int vqscopesim_identification_led(int state);
/** Reads vqscope_host_output_state.
 *  @param state receives the stored value
 *  @return always 0 */
VQSCOPE_API int vqscopesim_identification_led_query(int *state);

#ifdef __cplusplus
}
#endif
#endif
