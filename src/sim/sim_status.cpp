// sim_status.cpp - twins of the status registers, trigger and external outputs, reference
// oscillator, and the fixed calibration and housekeeping answers.
#include "sim/sim_internal.hpp"

namespace {

using vqsim::load;
using vqsim::store;

// Hands out a reference to the single shared status record, not a copy, so a store through it is
// what the matching query later loads. The enable setters and queries below all reach their fields
// this way.
vqscopesim_status_record &enables() { return vqscopesim_var_status_state; }

// Digitizer 1 has its own field; every other number, 0 and negatives included, shares the second.
int &digitizer_enable(int digitizer) {
    // Returning a reference lets the same choice serve both the setter and the query. Numbers 2
    // and 3 select the same field, so storing 5 for 2 and then 9 for 3 makes a query of either
    // give 9.
    return digitizer == 1 ? enables().digitizer1_enable : enables().digitizer2_enable;
}

// Each digitizer serves two inputs.
bool has_digitizer(int digitizer) { return digitizer <= vqscopesim_input_channels / 2; }

// Trigger output record of a line 0-9, or null for any other index.
vqscopesim_trigger_output_record *trigger_output(int line) {
    if (line >= 0 && line < 8) return &vqscopesim_ttl_trigger[line];
    if (line >= 8 && line < 10) return &vqscopesim_ecl_trigger[line - 8];
    // Callers must test for null before using the record; store_line and load_line both turn it
    // into a refusal.
    return nullptr;
}

// The pointer to member names the field to write, so the four trigger output setters share one
// index check. A refused line leaves every record as it was.
int store_line(int line, int vqscopesim_trigger_output_record::*field, int value) {
    vqscopesim_trigger_output_record *out = trigger_output(line);
    if (!out) return vqsim::kRefused;
    // The value is kept as given, with no range check, so a query of the same line and field
    // returns exactly what was set.
    out->*field = value;
    return 0;
}

// A bad index still writes a value: which one differs per query.
int load_line(int line, int vqscopesim_trigger_output_record::*field, int *value, int refused_value) {
    // The lookup is the same one the setters use, so a line that can be set can also be queried
    // and the two can't drift apart.
    const vqscopesim_trigger_output_record *in = trigger_output(line);
    if (!in) {
        *value = refused_value;
        // The caller gets both the fallback value and the refusal code, so the return code is what
        // tells a fallback from a stored setting.
        return vqsim::kRefused;
    }
    *value = in->*field;
    return 0;
}

using Line = vqscopesim_trigger_output_record;

}  // namespace

extern "C" {

// ---- status enables ----

VQSCOPE_API int vqscopesim_status_register_enable(int value) { return store(enables().status_enable, value); }
// Both arguments of load must agree on one type, as must those of store, so a field and its
// parameter have to match exactly or the call doesn't compile.
VQSCOPE_API int vqscopesim_status_register_enable_query(int *value) { return load(enables().status_enable, value); }
// Enable values are stored whole, without masking, and they have no effect on the register queries
// further down, which answer 0 whatever is enabled.
VQSCOPE_API int vqscopesim_standard_register_enable(int value) { return store(enables().standard_enable, value); }
VQSCOPE_API int vqscopesim_standard_register_enable_query(int *value) {
    return load(enables().standard_enable, value);
}
VQSCOPE_API int vqscopesim_single_frequency_register_enable(int value) {
    return store(enables().frequency_enable, value);
}
VQSCOPE_API int vqscopesim_single_frequency_register_enable_query(int *value) {
    return load(enables().frequency_enable, value);
}
VQSCOPE_API int vqscopesim_single_test_register_enable(int value) { return store(enables().test_enable, value); }
VQSCOPE_API int vqscopesim_single_test_register_enable_query(int *value) {
    return load(enables().test_enable, value);
}
VQSCOPE_API int vqscopesim_single_operation_register_enable(int value) {
    return store(enables().operation_enable, value);
}
VQSCOPE_API int vqscopesim_single_operation_register_enable_query(int *value) {
    return load(enables().operation_enable, value);
}
VQSCOPE_API int vqscopesim_single_questionable_register_enable(int value) {
    return store(enables().questionable_enable, value);
}
VQSCOPE_API int vqscopesim_single_questionable_register_enable_query(int *value) {
    return load(enables().questionable_enable, value);
}
VQSCOPE_API int vqscopesim_single_voltage_register_enable(int value) {
    return store(enables().voltage_enable, value);
}
VQSCOPE_API int vqscopesim_single_voltage_register_enable_query(int *value) {
    return load(enables().voltage_enable, value);
}
VQSCOPE_API int vqscopesim_single_calibration_register_enable(int value) {
    return store(enables().calibration_enable, value);
}
VQSCOPE_API int vqscopesim_single_calibration_register_enable_query(int *value) {
    return load(enables().calibration_enable, value);
}
// No digitizer number is refused here, unlike in the digitizer register queries, because
// digitizer_enable maps every number to one of its two fields.
VQSCOPE_API int vqscopesim_single_digitizer_register_enable(int digitizer, int value) {
    return store(digitizer_enable(digitizer), value);
}
VQSCOPE_API int vqscopesim_single_digitizer_register_enable_query(int digitizer, int *value) {
    return load(digitizer_enable(digitizer), value);
}

// ---- event and condition registers: nothing ever happens on the simulated instrument ----

VQSCOPE_API int vqscopesim_single_status_register_query(int *value) { return store(*value, 0); }
// Here store is aimed at the caller's own output: it writes 0 there and returns 0 as the status.
// No simulator state is read or cleared, so repeated queries give the same answer.
VQSCOPE_API int vqscopesim_single_standard_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_frequency_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_test_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_operation_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_questionable_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_voltage_register_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_calibration_register_query(int *value) { return store(*value, 0); }
// The condition queries give the same constant as the event queries above, so no difference
// between latched and live state is modelled.
VQSCOPE_API int vqscopesim_single_frequency_register_condition_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_test_register_condition_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_operation_register_condition_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_questionable_register_condition_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_voltage_register_condition_query(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_single_calibration_register_condition_query(int *value) { return store(*value, 0); }

// The output is written before the index is judged, so a refused digitizer still yields 0. With
// four input channels the limit is 4 / 2 = 2: digitizer 2 is accepted and 3 is refused.
VQSCOPE_API int vqscopesim_single_digitizer_register_query(int digitizer, int *value) {
    *value = 0;
    return has_digitizer(digitizer) ? 0 : vqsim::kRefused;
}
VQSCOPE_API int vqscopesim_single_digitizer_register_condition_query(int digitizer, int *value) {
    *value = 0;
    // Same rule as the event query: the return code alone separates a refused digitizer from a
    // quiet one.
    return has_digitizer(digitizer) ? 0 : vqsim::kRefused;
}

// ---- trigger outputs ----

VQSCOPE_API int vqscopesim_single_output_trigger_enable(int line, int state) {
    return store_line(line, &Line::enable, state);
}
VQSCOPE_API int vqscopesim_single_output_trigger_source(int line, int source) {
    return store_line(line, &Line::source, source);
}
VQSCOPE_API int vqscopesim_single_output_trigger_polarity(int line, int polarity) {
    return store_line(line, &Line::polarity, polarity);
}
VQSCOPE_API int vqscopesim_output_trigger_mode(int line, int mode) { return store_line(line, &Line::mode, mode); }
VQSCOPE_API int vqscopesim_single_output_trigger_state_query(int line, int *state) {
    // The last argument is what a bad line reads as: 0 for the state here and for the mode, but 1
    // for the source and the polarity.
    return load_line(line, &Line::enable, state, 0);
}
VQSCOPE_API int vqscopesim_single_output_trigger_source_query(int line, int *source) {
    return load_line(line, &Line::source, source, 1);
}
VQSCOPE_API int vqscopesim_single_output_trigger_polarity_query(int line, int *polarity) {
    return load_line(line, &Line::polarity, polarity, 1);
}
VQSCOPE_API int vqscopesim_output_trigger_mode_query(int line, int *mode) {
    return load_line(line, &Line::mode, mode, 0);
}
// The line number is ignored, so no index is refused here, in contrast to the trigger output
// queries.
VQSCOPE_API int vqscopesim_input_trigger_query(int /*line*/, int *state) { return store(*state, 0); }

// ---- external output ----

VQSCOPE_API int vqscopesim_single_output_external_enable(int state) {
    // There is one external output record and so no index to check; these setters and queries
    // always return 0.
    return store(vqscopesim_ext_output.enable, state);
}
VQSCOPE_API int vqscopesim_single_output_external_state_query(int *state) {
    return load(vqscopesim_ext_output.enable, state);
}
VQSCOPE_API int vqscopesim_single_output_external_source(int source) {
    return store(vqscopesim_ext_output.source, source);
}
VQSCOPE_API int vqscopesim_single_output_external_source_query(int *source) {
    return load(vqscopesim_ext_output.source, source);
}
VQSCOPE_API int vqscopesim_single_output_external_polarity(int polarity) {
    return store(vqscopesim_ext_output.polarity, polarity);
}
VQSCOPE_API int vqscopesim_single_output_external_polarity_query(int *polarity) {
    return load(vqscopesim_ext_output.polarity, polarity);
}
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode(int mode) {
    return store(vqscopesim_ext_output.pulse_mode, mode);
}
VQSCOPE_API int vqscopesim_single_output_external_pulse_mode_query(int *mode) {
    return load(vqscopesim_ext_output.pulse_mode, mode);
}
VQSCOPE_API int vqscopesim_single_output_external_pulse_period(double period) {
    // The period is a double and is stored unchecked, so zero or a negative number reads back
    // unchanged. Nothing here links it to the pulse mode, and the two can be set in any order.
    return store(vqscopesim_ext_output.pulse_period, period);
}
VQSCOPE_API int vqscopesim_single_output_external_pulse_period_query(double *period) {
    return load(vqscopesim_ext_output.pulse_period, period);
}
// The event time lives in the same record as the pulse settings but is independent of them.
VQSCOPE_API int vqscopesim_output_event_time(double time) { return store(vqscopesim_ext_output.event_time, time); }
VQSCOPE_API int vqscopesim_output_event_time_query(double *time) { return load(vqscopesim_ext_output.event_time, time); }

// ---- reference oscillator ----

VQSCOPE_API int vqscopesim_single_output_reference_oscillator_enable(int state) { return store(rosc_state, state); }
VQSCOPE_API int vqscopesim_single_output_reference_oscillator_query(int *state) { return load(rosc_state, state); }
// Choosing a source only records the choice; the frequency query below returns its constant
// whatever was selected.
VQSCOPE_API int vqscopesim_single_reference_oscillator_source(int source) { return store(rosc_source, source); }
VQSCOPE_API int vqscopesim_single_reference_oscillator_source_query(int *source) {
    return load(rosc_source, source);
}

// ---- calibration and housekeeping: a simulated instrument is always healthy ----

VQSCOPE_API int vqscopesim_calibrate(int *result) { return store(*result, 0); }
// The three parts are fixed at 1 and don't change after a calibrate call, which itself stores
// nothing beyond its result.
VQSCOPE_API int vqscopesim_calibrate_date(uint16_t *first, uint16_t *second, uint16_t *third) {
    *first = 1;
    *second = 1;
    *third = 1;
    return 0;
}
VQSCOPE_API int vqscopesim_self_test(int *result) { return store(*result, 0); }
VQSCOPE_API int vqscopesim_error_count(int *count) { return store(*count, 0); }
// Agrees with the error count of 0: a caller that reads errors until it gets code 0 stops at the
// first read.
VQSCOPE_API int vqscopesim_error_next(int *code) { return store(*code, 0); }
VQSCOPE_API int vqscopesim_operation_complete(int *flag) { return store(*flag, 0); }
// A fixed reading, written as a double literal because store needs the constant to have the same
// type as the output; an integer literal would not compile here.
VQSCOPE_API int vqscopesim_temperature(double *value) { return store(*value, -273.0); }
VQSCOPE_API int vqscopesim_memory(int *value) { return store(*value, 0); }
VQSCOPE_API int vqscopesim_reference_oscillator_frequency(double *value) { return store(*value, 10e6); }
// The selector is a 16-bit global outside the status record. It is only stored and read back here,
// and no restore is carried out by this call.
VQSCOPE_API int vqscopesim_system_restore(uint16_t value) { return store(system_restore_state, value); }
VQSCOPE_API int vqscopesim_system_restore_query(uint16_t *value) { return load(system_restore_state, value); }
// The state goes to a global of its own rather than to a simulator record, and the query reads
// that same variable.
VQSCOPE_API int vqscopesim_identification_led(int state) { return store(vqscope_host_output_state, state); }
VQSCOPE_API int vqscopesim_identification_led_query(int *state) { return load(vqscope_host_output_state, state); }

}  // extern "C"
