// state.cpp - the simulator's process-wide records, zero when the library is loaded.
#include <cstddef>

#include "sim/sim_internal.hpp"

extern "C" {

vqscopesim_channel_record vqscopesim_channel_preamble[VQSCOPESIM_CHANNELS];
// Runs parallel to vqscopesim_channel_preamble: the buffer at an index holds as many doubles as
// that record's points. target_for reuses a buffer on the strength of that count, so the two must
// change together. A null entry, as at load, means the channel has no waveform.
double *vqscopesim_waveforms[VQSCOPESIM_CHANNELS];
vqscopesim_input_record vqscopesim_input_channel[4];
vqscopesim_horizontal_record vqscopesim_horizontal_state;
vqscopesim_acquisition_record vqscopesim_acquisition_state;
vqscopesim_arm_record vqscopesim_arm_state;
// The record behind trig() in sim_trigger.cpp.
vqscopesim_trigger_record vqscopesim_trigger_state;
vqscopesim_trigger_output_record vqscopesim_ttl_trigger[8];
vqscopesim_trigger_output_record vqscopesim_ecl_trigger[2];
vqscopesim_ext_output_record vqscopesim_ext_output;
vqscopesim_fiducial_record vqscopesim_fiducial;
double vqscopesim_ext_input_impedance;
vqscopesim_clock_record vqscopesim_smpl_clk;
int rosc_state;
int rosc_source;
int vqscope_host_output_state;
uint64_t vqscopesim_opc;
vqscopesim_data_format_record vqscopesim_data_format;
vqscopesim_data_precision_record vqscopesim_data_precision;
vqscopesim_calc_record vqscopesim_calc_channel[4];
vqscopesim_measurement_record vqscopesim_measurements;
int vqscopesim_var_measure_status;
double vqscopesim_channel_measurements[VQSCOPESIM_CHANNELS][40];
int vqscopesim_measurement_list_state[4];
vqscopesim_list_slot vqscopesim_measurement_lists[4][8];
vqscopesim_cursors_record vqscopesim_cursors_state;
vqscopesim_limit_record vqscopesim_limit;
vqscopesim_status_record vqscopesim_var_status_state;

// One ladder for every simulated model; 4e9 (not 5e9) follows 2e9, the last entry is marked.
const vqscopesim_sample_rate_entry vqscopesim_sample_rates[VQSCOPESIM_LADDER_ENTRIES] = {
    {0, {0, 0}, 50e3},  {0, {0, 0}, 100e3}, {0, {0, 0}, 200e3}, {0, {0, 0}, 500e3},
    {0, {0, 0}, 1e6},   {0, {0, 0}, 2e6},   {0, {0, 0}, 5e6},   {0, {0, 0}, 10e6},
    {0, {0, 0}, 20e6},  {0, {0, 0}, 50e6},  {0, {0, 0}, 100e6}, {0, {0, 0}, 200e6},
    {0, {0, 0}, 500e6}, {0, {0, 0}, 1e9},   {0, {0, 0}, 2e9},   {0, {0, 0}, 4e9},
    {0, {0, 0}, 10e9},  {0, {0, 0}, 20e9},  {0, {0, 0}, 50e9},  {0, {0, 0}, 100e9},
    {-1, {0, 0}, 200e9}};

}  // extern "C"

// These four stand outside the extern "C" block and so have C++ linkage, which their declarations
// must match.
int vqscopesim_input_channels;
int vqscopesim_reference_channels;
int vqscopesim_calc_channels;
uint16_t system_restore_state;

// The rate fills the last 8 of the 12 bytes. With natural 8-byte alignment it would start at
// offset 8 and the entry would take 16, so the build stops if the packed layout is lost.
static_assert(sizeof(vqscopesim_sample_rate_entry) == 12);
// The size alone would not catch reordered members, so the offset is checked too.
static_assert(offsetof(vqscopesim_sample_rate_entry, rate) == 4);
