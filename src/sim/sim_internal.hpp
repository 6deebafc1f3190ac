// sim_internal.hpp - shared pieces of the simulator twins: the channel counts (internal to the
// library), the channel checks, the ladder snap and the gate rule.
#pragma once

#include <cstdint>

#include "vqscopesim.h"

// Channel counts of the simulated model, set when a simulated instrument is opened.
extern int vqscopesim_input_channels;
extern int vqscopesim_reference_channels;
extern int vqscopesim_calc_channels;
// System restore selector of the simulated instrument.
extern uint16_t system_restore_state;

namespace vqsim {

// A resource string the simulator opens: one that contains "SIM".
bool is_simulated_resource(const char *resource);

inline constexpr int kRefused = 1;       // the simulator's usual refusal
inline constexpr int kRefusedSetter = -1; // refusal of the input coupling/impedance/filter/attenuation setters

// A channel index the simulated model has an input for (0 to N-1).
inline bool has_input(int channel) { return channel >= 0 && channel < vqscopesim_input_channels; }
// Any channel index with a record (0 to 11).
inline bool has_record(int channel) { return channel >= 0 && channel < VQSCOPESIM_CHANNELS; }
// A calc channel index (4 to 4 + calc count - 1).
inline bool is_calc(int channel) { return channel >= 4 && channel < 4 + vqscopesim_calc_channels; }
inline vqscopesim_calc_record &calc(int channel) { return vqscopesim_calc_channel[channel - 4]; }

// A twin that only keeps a value, and its query.
template <class T>
int store(T &field, T value) {
    field = value;
    return 0;
}
template <class T>
int load(const T &field, T *out) {
    *out = field;
    return 0;
}

// Twins of a calc-record field. The public functions pass any calc index through, so the index
// is checked first: one without a calc record is refused and nothing is touched.
template <class T>
int store_calc(int channel, T vqscopesim_calc_record::*field, T value) {
    if (!is_calc(channel)) return kRefused;
    calc(channel).*field = value;
    return 0;
}
template <class T>
int read_calc(int channel, T vqscopesim_calc_record::*field, T *out) {
    if (!is_calc(channel)) return kRefused;
    *out = calc(channel).*field;
    return 0;
}

// Snaps a wanted rate to the simulator's ladder, scaled by 10 for acquisition types 3 and 4.
double snap_rate(double wanted);

// The six gate fields shared by the measurement record and each calc record.
struct Gate {
    double *start_time, *stop_time;
    uint32_t *start_point, *stop_point;
    double *start_frequency, *stop_frequency;
};
Gate measurement_gate();
Gate mask_gate(vqscopesim_calc_record &record);

// Gate rule: every setter writes all six fields from the current timebase.
void gate_by_times(const Gate &gate, double start, double stop);
void gate_by_points(const Gate &gate, uint32_t start, uint32_t stop);
void gate_by_frequencies(const Gate &gate, double start, double stop);
void gate_at_cursors(const Gate &gate);

}  // namespace vqsim
