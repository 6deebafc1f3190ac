/** @file
 * vqscopesim_state.h - the state records of the simulated instrument.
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

#define VQSCOPESIM_CHANNELS 12 /**< channel indexes 0-11: inputs, calc, reference */
#define VQSCOPESIM_LADDER_ENTRIES 21 /**< entries of vqscopesim_sample_rates */

/** Per channel index (0-3 inputs, 4-7 calc, 8-11 reference): state and preamble. */
typedef struct vqscopesim_channel_record {
    int enabled; /**< 1 on, 0 off */
    int kind; /**< record kind of the preamble (0: no waveform) */
    uint32_t points; /**< points in the stored waveform */
    int attribute; /**< preamble attribute, carried as given */
    double x_increment; /**< seconds between points */
    double x_origin; /**< time of the first point in seconds */
    double range; /**< vertical range in volts */
    double offset; /**< vertical offset in volts */
    int format; /**< display format code, stored as given */
} vqscopesim_channel_record;

/** Per input channel 0-3. */
typedef struct vqscopesim_input_record {
    double attenuation; /**< probe attenuation factor */
    int coupling; /**< coupling code, stored as given */
    double impedance; /**< input impedance in ohms */
    int filter; /**< bandwidth filter state */
    int protection; /**< overload protection state */
    double delay; /**< input delay in seconds */
} vqscopesim_input_record;

/** Timebase: the record time is `points` times `interval`. */
typedef struct vqscopesim_horizontal_record {
    double interval; /**< sample interval in seconds */
    double offset_time; /**< horizontal offset in seconds */
    uint32_t points; /**< record length in points */
    int interpolation; /**< interpolation mode, stored as given */
} vqscopesim_horizontal_record;

/** One ladder entry: 16-bit end marker (-1 on the last), two zero bytes, then the rate. */
#pragma pack(push, 4)
typedef struct vqscopesim_sample_rate_entry {
    int16_t marker; /**< -1 on the last entry, else 0 */
    uint8_t reserved[2]; /**< always zero */
    double rate; /**< samples per second */
} vqscopesim_sample_rate_entry;
#pragma pack(pop)

/** Acquisition, sweep and segment settings. */
typedef struct vqscopesim_acquisition_record {
    int type; /**< acquisition type (0 when averaging is off) */
    int average; /**< averaging state */
    int count; /**< average count */
    int continuous; /**< continuous acquisition state */
    int trigger_mode; /**< sweep mode */
    int segment_mode; /**< segment mode */
    int average_view; /**< view of averaged records */
    int envelope_view; /**< view of envelope records */
    int segment_view; /**< segment shown */
} vqscopesim_acquisition_record;

/** Arm settings. */
typedef struct vqscopesim_arm_record {
    int source; /**< arm source code */
    int armed; /**< value of the last software arm */
    int polarity; /**< arm polarity */
} vqscopesim_arm_record;

/** Main, B, video, pattern, pulse-width and glitch trigger settings. */
typedef struct vqscopesim_trigger_record {
    int type; /**< trigger type */
    int source; /**< main trigger source code */
    double holdoff; /**< holdoff in seconds */
    int event_count; /**< trigger event count */
    int slope; /**< main trigger slope */
    int b_enable; /**< B trigger enable */
    int b_source; /**< B trigger source code */
    double b_holdoff; /**< B trigger holdoff in seconds */
    int b_event_count; /**< B trigger event count */
    int b_slope; /**< B trigger slope */
    int video_line; /**< video line */
    int video_standard; /**< video standard */
    int video_field; /**< video field */
    int pattern_mask; /**< pattern mask */
    int pattern_truth; /**< pattern truth value */
    double pulse_lower_limit; /**< pulse-width lower limit in seconds */
    double pulse_upper_limit; /**< pulse-width upper limit in seconds */
    double glitch_limit; /**< glitch limit in seconds */
    double ext_level; /**< external trigger level in volts */
    double input_level[4]; /**< trigger level of INP1-INP4 in volts */
    int ext_noise_rejection; /**< noise rejection of the external input */
    int input_noise_rejection[4]; /**< noise rejection of INP1-INP4 */
} vqscopesim_trigger_record;

/** Trigger output TTLT0-TTLT7, ECLT0-ECLT1. */
typedef struct vqscopesim_trigger_output_record {
    int enable; /**< output enable */
    int source; /**< output source code */
    int polarity; /**< polarity */
    int mode; /**< drive mode */
} vqscopesim_trigger_output_record;

/** External output and output event time. */
typedef struct vqscopesim_ext_output_record {
    int enable; /**< output enable */
    int source; /**< output source code */
    int polarity; /**< polarity */
    int pulse_mode; /**< pulse mode */
    double pulse_period; /**< pulse period in seconds */
    double event_time; /**< output event time in seconds */
} vqscopesim_ext_output_record;

/** Fiducial marker settings. */
typedef struct vqscopesim_fiducial_record {
    int state[4]; /**< fiducial state of INP1-INP4 */
    int source; /**< fiducial source code */
} vqscopesim_fiducial_record;

/** Sample clock settings. */
typedef struct vqscopesim_clock_record {
    int divider; /**< sample clock divider */
    int source; /**< sample clock source */
} vqscopesim_clock_record;

/** Transfer format. */
typedef struct vqscopesim_data_format_record {
    int format; /**< number format (1 real, else integer) */
    int bits; /**< bits per value */
    int interleaving; /**< interleaving state (nothing writes it) */
} vqscopesim_data_format_record;

/** Transfer precision pair. */
typedef struct vqscopesim_data_precision_record {
    uint16_t first; /**< first precision value */
    uint16_t second; /**< second precision value */
} vqscopesim_data_precision_record;

/** Calc channel 4-7 uses record channel - 4. */
typedef struct vqscopesim_calc_record {
    int source1; /**< first operand or source channel */
    int source2; /**< second operand channel */
    int function; /**< calc function code */
    int transform_points; /**< time-transform length in points */
    int fft_window; /**< FFT window code */
    int limit_measurement; /**< measurement code tested (40: mask test) */
    double limit_lower; /**< lower limit */
    double limit_upper; /**< upper limit */
    int mask_lower_reference; /**< channel holding the lower mask */
    int mask_upper_reference; /**< channel holding the upper mask */
    int measure_type; /**< measurement code of the calc measurement */
    int mask_method; /**< mask method */
    double gate_start_time; /**< mask gate start time in seconds */
    double gate_stop_time; /**< mask gate stop time in seconds */
    uint32_t gate_start_point; /**< mask gate first point */
    uint32_t gate_stop_point; /**< mask gate last point */
    double gate_start_frequency; /**< mask gate lower frequency in hertz */
    double gate_stop_frequency; /**< mask gate upper frequency in hertz */
    double position; /**< vertical position */
} vqscopesim_calc_record;

/** Measurement settings. */
typedef struct vqscopesim_measurement_record {
    int method; /**< measurement method */
    double gate_start_time; /**< gate start time in seconds */
    double gate_stop_time; /**< gate stop time in seconds */
    uint32_t gate_start_point; /**< gate first point */
    uint32_t gate_stop_point; /**< gate last point */
    double gate_start_frequency; /**< gate lower frequency in hertz */
    double gate_stop_frequency; /**< gate upper frequency in hertz */
    int edge_number; /**< edge number */
    int nth_maximum; /**< nth-maximum rank */
    int reference_method; /**< reference method */
    double reference_low; /**< lower reference level */
    double reference_mid; /**< middle reference level */
    double reference_high; /**< upper reference level */
} vqscopesim_measurement_record;

/** One measurement list entry. */
typedef struct vqscopesim_list_slot {
    int channel; /**< channel index */
    int measurement; /**< measurement code */
} vqscopesim_list_slot;

/** Cursor settings. */
typedef struct vqscopesim_cursors_record {
    int source; /**< source channel index */
    double magnitude1; /**< magnitude of the first cursor */
    double time1; /**< time of the first cursor in seconds */
    double magnitude2; /**< magnitude of the second cursor */
    double time2; /**< time of the second cursor in seconds */
    int snap; /**< snap state */
} vqscopesim_cursors_record;

/** Instrument-wide limit and mask settings. */
typedef struct vqscopesim_limit_record {
    int number; /**< limit number */
    double mask_vertical_offset; /**< vertical mask offset */
    double mask_horizontal_offset; /**< horizontal mask offset */
} vqscopesim_limit_record;

/** Status enable masks. */
typedef struct vqscopesim_status_record {
    int status_enable; /**< service-request enable mask */
    int standard_enable; /**< standard event enable mask */
    int frequency_enable; /**< frequency register enable mask */
    int test_enable; /**< test register enable mask */
    int operation_enable; /**< operation register enable mask */
    int questionable_enable; /**< questionable register enable mask */
    int voltage_enable; /**< voltage register enable mask */
    int calibration_enable; /**< calibration register enable mask */
    int digitizer1_enable; /**< digitizer 1 enable mask */
    int digitizer2_enable; /**< digitizer 2 enable mask */
} vqscopesim_status_record;

/* ---- the records ---- */
/** State and preamble of each channel index 0-11. */
VQSCOPE_API extern vqscopesim_channel_record vqscopesim_channel_preamble[VQSCOPESIM_CHANNELS];
/** Owned waveform of each channel (points doubles, volts) or null. */
VQSCOPE_API extern double *vqscopesim_waveforms[VQSCOPESIM_CHANNELS];
/** Front-end settings of inputs 0-3. */
VQSCOPE_API extern vqscopesim_input_record vqscopesim_input_channel[4];
/** Timebase. */
VQSCOPE_API extern vqscopesim_horizontal_record vqscopesim_horizontal_state;
/** The simulator's sample-rate ladder, ascending; the last entry is marked -1. */
VQSCOPE_API extern const vqscopesim_sample_rate_entry vqscopesim_sample_rates[VQSCOPESIM_LADDER_ENTRIES];
/** Acquisition, sweep and segment settings. */
VQSCOPE_API extern vqscopesim_acquisition_record vqscopesim_acquisition_state;
/** Arm settings. */
VQSCOPE_API extern vqscopesim_arm_record vqscopesim_arm_state;
/** Trigger settings. */
VQSCOPE_API extern vqscopesim_trigger_record vqscopesim_trigger_state;
/** Trigger outputs TTLT0-TTLT7. */
VQSCOPE_API extern vqscopesim_trigger_output_record vqscopesim_ttl_trigger[8];
/** Trigger outputs ECLT0-ECLT1. */
VQSCOPE_API extern vqscopesim_trigger_output_record vqscopesim_ecl_trigger[2];
/** External output. */
VQSCOPE_API extern vqscopesim_ext_output_record vqscopesim_ext_output;
/** Fiducial marker. */
VQSCOPE_API extern vqscopesim_fiducial_record vqscopesim_fiducial;
/** External trigger input impedance in ohms. */
VQSCOPE_API extern double vqscopesim_ext_input_impedance;
/** Sample clock. */
VQSCOPE_API extern vqscopesim_clock_record vqscopesim_smpl_clk;
/** Reference oscillator output state. */
VQSCOPE_API extern int rosc_state;
/** Reference oscillator source code. */
VQSCOPE_API extern int rosc_source;
/** Identification LED state. */
VQSCOPE_API extern int vqscope_host_output_state;
/** Operation-complete object: 8 bytes, never read or written. */
VQSCOPE_API extern uint64_t vqscopesim_opc;
/** Transfer format. */
VQSCOPE_API extern vqscopesim_data_format_record vqscopesim_data_format;
/** Transfer precision pair. */
VQSCOPE_API extern vqscopesim_data_precision_record vqscopesim_data_precision;
/** Calc channels 4-7 (record index channel - 4). */
VQSCOPE_API extern vqscopesim_calc_record vqscopesim_calc_channel[4];
/** Measurement settings. */
VQSCOPE_API extern vqscopesim_measurement_record vqscopesim_measurements;
/** Measurement error-status switch (1 after a reset). */
VQSCOPE_API extern int vqscopesim_var_measure_status;
/** Result table: row = channel index, column = measurement code 0-39; always 0.0. */
VQSCOPE_API extern double vqscopesim_channel_measurements[VQSCOPESIM_CHANNELS][40];
/** On/off state of measurement lists 0-3. */
VQSCOPE_API extern int vqscopesim_measurement_list_state[4];
/** Entries 0-7 of measurement lists 0-3. */
VQSCOPE_API extern vqscopesim_list_slot vqscopesim_measurement_lists[4][8];
/** Cursors. */
VQSCOPE_API extern vqscopesim_cursors_record vqscopesim_cursors_state;
/** Instrument-wide limit and mask settings. */
VQSCOPE_API extern vqscopesim_limit_record vqscopesim_limit;
/** Status enable masks. */
VQSCOPE_API extern vqscopesim_status_record vqscopesim_var_status_state;

#ifdef __cplusplus
}
#endif
#endif
