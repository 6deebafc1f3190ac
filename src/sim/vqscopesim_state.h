/* vqscopesim_state.h - the state records of the simulated instrument.
 *
 * One set of process-wide records, zero when the library is loaded, reset whenever a
 * simulated instrument is opened and shared by every simulated handle (0 to 31). They are
 * exported so that test programs can inspect them; calls on simulated handles must not run
 * concurrently.
 */
#ifndef VQSCOPESIM_STATE_H
#define VQSCOPESIM_STATE_H

#include <stdint.h>

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VQSCOPESIM_CHANNELS 12
#define VQSCOPESIM_LADDER_ENTRIES 21

/** Per channel index (0-3 inputs, 4-7 calc, 8-11 reference): state and preamble. */
typedef struct vqscopesim_channel_record {
    int enabled;
    int kind;
    uint32_t points;
    int attribute;
    double x_increment;
    double x_origin;
    double range;
    double offset;
    int format;
} vqscopesim_channel_record;

/** Per input channel 0-3. */
typedef struct vqscopesim_input_record {
    double attenuation;
    int coupling;
    double impedance;
    int filter;
    int protection;
    double delay;
} vqscopesim_input_record;

typedef struct vqscopesim_horizontal_record {
    double interval;
    double offset_time;
    uint32_t points;
    int interpolation;
} vqscopesim_horizontal_record;

/** One ladder entry: 16-bit end marker (-1 on the last), two zero bytes, then the rate. */
#pragma pack(push, 4)
typedef struct vqscopesim_sample_rate_entry {
    int16_t marker;
    uint8_t reserved[2];
    double rate;
} vqscopesim_sample_rate_entry;
#pragma pack(pop)

typedef struct vqscopesim_acquisition_record {
    int type;
    int average;
    int count;
    int continuous;
    int trigger_mode;
    int segment_mode;
    int average_view;
    int envelope_view;
    int segment_view;
} vqscopesim_acquisition_record;

typedef struct vqscopesim_arm_record {
    int source;
    int armed;
    int polarity;
} vqscopesim_arm_record;

typedef struct vqscopesim_trigger_record {
    int type;
    int source;
    double holdoff;
    int event_count;
    int slope;
    int b_enable;
    int b_source;
    double b_holdoff;
    int b_event_count;
    int b_slope;
    int video_line;
    int video_standard;
    int video_field;
    int pattern_mask;
    int pattern_truth;
    double pulse_lower_limit;
    double pulse_upper_limit;
    double glitch_limit;
    double ext_level;
    double input_level[4];
    int ext_noise_rejection;
    int input_noise_rejection[4];
} vqscopesim_trigger_record;

/** Trigger output TTLT0-TTLT7, ECLT0-ECLT1. */
typedef struct vqscopesim_trigger_output_record {
    int enable;
    int source;
    int polarity;
    int mode;
} vqscopesim_trigger_output_record;

typedef struct vqscopesim_ext_output_record {
    int enable;
    int source;
    int polarity;
    int pulse_mode;
    double pulse_period;
    double event_time;
} vqscopesim_ext_output_record;

typedef struct vqscopesim_fiducial_record {
    int state[4];
    int source;
} vqscopesim_fiducial_record;

typedef struct vqscopesim_clock_record {
    int divider;
    int source;
} vqscopesim_clock_record;

typedef struct vqscopesim_data_format_record {
    int format;
    int bits;
    int interleaving;
} vqscopesim_data_format_record;

typedef struct vqscopesim_data_precision_record {
    uint16_t first;
    uint16_t second;
} vqscopesim_data_precision_record;

/** Calc channel 4-7 uses record channel - 4. */
typedef struct vqscopesim_calc_record {
    int source1;
    int source2;
    int function;
    int transform_points;
    int fft_window;
    int limit_measurement;
    double limit_lower;
    double limit_upper;
    int mask_lower_reference;
    int mask_upper_reference;
    int measure_type;
    int mask_method;
    double gate_start_time;
    double gate_stop_time;
    uint32_t gate_start_point;
    uint32_t gate_stop_point;
    double gate_start_frequency;
    double gate_stop_frequency;
    double position;
} vqscopesim_calc_record;

typedef struct vqscopesim_measurement_record {
    int method;
    double gate_start_time;
    double gate_stop_time;
    uint32_t gate_start_point;
    uint32_t gate_stop_point;
    double gate_start_frequency;
    double gate_stop_frequency;
    int edge_number;
    int nth_maximum;
    int reference_method;
    double reference_low;
    double reference_mid;
    double reference_high;
} vqscopesim_measurement_record;

typedef struct vqscopesim_list_slot {
    int channel;
    int measurement;
} vqscopesim_list_slot;

typedef struct vqscopesim_cursors_record {
    int source;
    double magnitude1;
    double time1;
    double magnitude2;
    double time2;
    int snap;
} vqscopesim_cursors_record;

typedef struct vqscopesim_limit_record {
    int number;
    double mask_vertical_offset;
    double mask_horizontal_offset;
} vqscopesim_limit_record;

typedef struct vqscopesim_status_record {
    int status_enable;
    int standard_enable;
    int frequency_enable;
    int test_enable;
    int operation_enable;
    int questionable_enable;
    int voltage_enable;
    int calibration_enable;
    int digitizer1_enable;
    int digitizer2_enable;
} vqscopesim_status_record;

/* ---- the records ---- */
VQSCOPE_API extern vqscopesim_channel_record vqscopesim_channel_preamble[VQSCOPESIM_CHANNELS];
/** Owned waveform of each channel (points doubles, volts) or null. */
VQSCOPE_API extern double *vqscopesim_waveforms[VQSCOPESIM_CHANNELS];
VQSCOPE_API extern vqscopesim_input_record vqscopesim_input_channel[4];
VQSCOPE_API extern vqscopesim_horizontal_record vqscopesim_horizontal_state;
VQSCOPE_API extern const vqscopesim_sample_rate_entry vqscopesim_sample_rates[VQSCOPESIM_LADDER_ENTRIES];
VQSCOPE_API extern vqscopesim_acquisition_record vqscopesim_acquisition_state;
VQSCOPE_API extern vqscopesim_arm_record vqscopesim_arm_state;
VQSCOPE_API extern vqscopesim_trigger_record vqscopesim_trigger_state;
VQSCOPE_API extern vqscopesim_trigger_output_record vqscopesim_ttl_trigger[8];
VQSCOPE_API extern vqscopesim_trigger_output_record vqscopesim_ecl_trigger[2];
VQSCOPE_API extern vqscopesim_ext_output_record vqscopesim_ext_output;
VQSCOPE_API extern vqscopesim_fiducial_record vqscopesim_fiducial;
VQSCOPE_API extern double vqscopesim_ext_input_impedance;
VQSCOPE_API extern vqscopesim_clock_record vqscopesim_smpl_clk;
VQSCOPE_API extern int rosc_state;
VQSCOPE_API extern int rosc_source;
VQSCOPE_API extern int vqscope_host_output_state;
/** Operation-complete object: 8 bytes, never read or written. */
VQSCOPE_API extern uint64_t vqscopesim_opc;
VQSCOPE_API extern vqscopesim_data_format_record vqscopesim_data_format;
VQSCOPE_API extern vqscopesim_data_precision_record vqscopesim_data_precision;
VQSCOPE_API extern vqscopesim_calc_record vqscopesim_calc_channel[4];
VQSCOPE_API extern vqscopesim_measurement_record vqscopesim_measurements;
VQSCOPE_API extern int vqscopesim_var_measure_status;
/** Result table: row = channel index, column = measurement code 0-39; always 0.0. */
VQSCOPE_API extern double vqscopesim_channel_measurements[VQSCOPESIM_CHANNELS][40];
VQSCOPE_API extern int vqscopesim_measurement_list_state[4];
VQSCOPE_API extern vqscopesim_list_slot vqscopesim_measurement_lists[4][8];
VQSCOPE_API extern vqscopesim_cursors_record vqscopesim_cursors_state;
VQSCOPE_API extern vqscopesim_limit_record vqscopesim_limit;
VQSCOPE_API extern vqscopesim_status_record vqscopesim_var_status_state;

#ifdef __cplusplus
}
#endif
#endif
