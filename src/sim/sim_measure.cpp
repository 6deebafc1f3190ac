// sim_measure.cpp - the simulated measurement settings, immediate measurements and measurement
// lists. Results come from the result table, which holds 0.0, unless computed measurements are
// on (sim/sim_signal.hpp).
#include "sim/sim_internal.hpp"
#include "sim/sim_signal.hpp"

namespace {

constexpr int kResultCells = 40;             // measurement codes 0-39 have a cell; 40 ("MASK") none
constexpr int kLists = 4;
constexpr unsigned kEntries = 8;
constexpr uint16_t kListOffStatus = 2048;    // status word of every entry of a list that is off

// A channel and measurement with a cell in the result table. Codes outside it (the mask code
// 40 above all, which the public conversion lets through) have nothing to read, so the twins
// that would index the table with them refuse instead.
bool has_cell(int channel, int measurement) {
    return vqsim::has_record(channel) && measurement >= 0 && measurement < kResultCells;
}

bool has_list(int list) { return list >= 0 && list < kLists; }
bool has_entry(int list, unsigned entry) { return has_list(list) && entry < kEntries; }

vqscopesim_list_slot &slot(int list, unsigned entry) { return vqscopesim_measurement_lists[list][entry]; }

// The result of one list entry. The setter only stores entries with a cell, but the records
// are exported and may be written directly: an entry without a cell reads as 0.0, like every
// simulated result.
uint16_t entry_result(const vqscopesim_list_slot &s, double *value) {
    *value = 0.0;
    return has_cell(s.channel, s.measurement) ? vqsim::result(s.channel, s.measurement, value) : 0;
}

}  // namespace

extern "C" {

// ---- measurement settings ---------------------------------------------------------------------

VQSCOPE_API int vqscopesim_single_measure_method(int method) {
    vqscopesim_measurements.method = method;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_method_query(int *method) {
    *method = vqscopesim_measurements.method;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_time(double start, double stop) {
    vqsim::gate_by_times(vqsim::measurement_gate(), start, stop);
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_time_query(double *start, double *stop) {
    *start = vqscopesim_measurements.gate_start_time;
    *stop = vqscopesim_measurements.gate_stop_time;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_points(uint32_t start, uint32_t stop) {
    vqsim::gate_by_points(vqsim::measurement_gate(), start, stop);
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_points_query(uint32_t *start, uint32_t *stop) {
    *start = vqscopesim_measurements.gate_start_point;
    *stop = vqscopesim_measurements.gate_stop_point;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_frequency(double start, double stop) {
    vqsim::gate_by_frequencies(vqsim::measurement_gate(), start, stop);
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_frequency_query(double *start, double *stop) {
    *start = vqscopesim_measurements.gate_start_frequency;
    *stop = vqscopesim_measurements.gate_stop_frequency;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_gate_cursors(void) {
    vqsim::gate_at_cursors(vqsim::measurement_gate());
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_reference_method(int method) {
    vqscopesim_measurements.reference_method = method;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_reference_method_query(int *method) {
    *method = vqscopesim_measurements.reference_method;
    return 0;
}

// Kept ascending by raising each level to the one below it; a level is never lowered.
VQSCOPE_API int vqscopesim_single_measure_reference(double low, double mid, double high) {
    auto &m = vqscopesim_measurements;
    m.reference_low = low;
    m.reference_mid = mid > low ? mid : low;
    m.reference_high = high > m.reference_mid ? high : m.reference_mid;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_reference_query(double *low, double *mid, double *high) {
    const auto &m = vqscopesim_measurements;
    *low = m.reference_low;
    *mid = m.reference_mid;
    *high = m.reference_high;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_edge_number(int edge) {
    vqscopesim_measurements.edge_number = edge;
    return 0;
}

VQSCOPE_API int vqscopesim_single_measure_edge_number_query(int *edge) {
    *edge = vqscopesim_measurements.edge_number;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_nth_maximum(int rank) {
    vqscopesim_measurements.nth_maximum = rank;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_nth_maximum_query(int *rank) {
    *rank = vqscopesim_measurements.nth_maximum;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_status(int state) {
    vqscopesim_var_measure_status = state;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_status_query(int *state) {
    *state = vqscopesim_var_measure_status;
    return 0;
}

// ---- immediate measurements -------------------------------------------------------------------

VQSCOPE_API int vqscopesim_measure_immediate(int measurement, int channel, double *value) {
    if (!has_cell(channel, measurement)) return vqsim::kRefused;
    vqsim::result(channel, measurement, value);
    return 0;
}

VQSCOPE_API int vqscopesim_measure_immediate_status(int measurement, int channel, double *value,
                                                    uint16_t *status) {
    if (!has_cell(channel, measurement)) return vqsim::kRefused;
    *status = vqsim::result(channel, measurement, value);
    return 0;
}

// ---- measurement lists ------------------------------------------------------------------------
// The public functions pass the caller's list and entry indexes through unchecked; an index
// without a list or entry is refused here rather than addressing memory past the records.

VQSCOPE_API int vqscopesim_measure_list_enable(int list, int state) {
    if (!has_list(list)) return vqsim::kRefused;
    vqscopesim_measurement_list_state[list] = state;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_query(int list, int *state) {
    if (!has_list(list)) return vqsim::kRefused;
    *state = vqscopesim_measurement_list_state[list];
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_clear(int list) {
    if (!has_list(list)) return vqsim::kRefused;
    for (vqscopesim_list_slot &s : vqscopesim_measurement_lists[list]) s = {0, 0};
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_measurement(int list, unsigned entry, int channel, int measurement) {
    if (!has_entry(list, entry) || !has_cell(channel, measurement)) return vqsim::kRefused;
    slot(list, entry) = {channel, measurement};
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_measurement_query(int list, unsigned entry, int *channel,
                                                          int *measurement) {
    if (!has_entry(list, entry)) return vqsim::kRefused;
    *channel = slot(list, entry).channel;
    *measurement = slot(list, entry).measurement;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_measurement_clear(int list, unsigned entry) {
    if (!has_entry(list, entry)) return vqsim::kRefused;
    slot(list, entry).measurement = 0;
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_report(int list, double report[8]) {
    if (!has_list(list)) return vqsim::kRefused;
    bool on = vqscopesim_measurement_list_state[list] != 0;
    for (unsigned i = 0; i < kEntries; ++i) {
        report[i] = 0.0;
        if (on) entry_result(slot(list, i), &report[i]);
    }
    return 0;
}

VQSCOPE_API int vqscopesim_measure_list_report_status(int list, double report[8], uint16_t status[8]) {
    if (!has_list(list)) return vqsim::kRefused;
    bool on = vqscopesim_measurement_list_state[list] != 0;
    for (unsigned i = 0; i < kEntries; ++i) {
        report[i] = 0.0;
        status[i] = on ? entry_result(slot(list, i), &report[i]) : kListOffStatus;
    }
    return 0;
}

}  // extern "C"
