/** @file
 * vqscope_simulation.h - test signals on a simulated instrument and measurements computed from
 * its records (extensions). Include <vqscope.h>.
 *
 * Every function here is an extension of the driver interface: it exists for simulated handles
 * only and refuses a hardware handle with -220. All are off after opening: with no signal set
 * and computed measurements off, the simulated instrument behaves exactly as it always has
 * (every measurement reads its result table, an acquisition changes no record).
 *
 * Once an input has a signal, an acquisition (vqscopeM_initiate, vqscopeM_soft_trigger,
 * vqscopeM_capture_waveform, or a read of a record whose settings changed since it was last
 * acquired; while acquisitions run continuously, every waveform read or record download) fills
 * the record of each enabled input that has a signal from that signal at the current timebase:
 * the timebase's points and sample interval, the first sample on the sample grid nearest the
 * horizontal offset time before the trigger point (the trigger point is time 0 of the
 * preamble's x_origin), values clipped to the input's range around its offset, AC coupling
 * (every coupling but DC) taking the signal's mean away, and added noise when
 * vqscopeM_sim_noise set some. The trigger source, its level and slope fix the phase: when the
 * source is an input whose signal crosses the level, every signal is delayed alike so that the
 * source crosses the level on the slope asked at the trigger point, and repeated acquisitions
 * line up; otherwise the signals start at phase 0 at the trigger point. Inputs without a
 * signal keep their records. The preamble describes an acquired record as it does a loaded one
 * (kind 1, the points, the interval, x_origin, the input's range and offset).
 *
 * With computed measurements on (vqscopeM_sim_measurements), immediate measurements,
 * measurement lists, limit tests and mask tests use values computed from the channel's record
 * (the points of the measurement gate when the gate method is selected); a result-table cell
 * holding anything but its reset value +0.0 still wins for that cell. A measurement the record
 * cannot give (no edge, no whole cycle) reads 9.91e37 with status word
 * VQSCOPE_SIM_NO_RESULT. Times are relative to the trigger point; top and base are the modes of
 * a 256-bin histogram (the maximum or minimum where a half's mode holds under 2 % of the
 * samples, as for a sine), the thresholds lie at 10, 50 and 90 % of the amplitude; "DC" is the
 * RMS of the record, "AC" and "SDEV" its RMS about the mean; "REDG" and "FEDG" count the whole
 * edges, "RTCR" and "FTCR" are the times of the first rising and falling 50 % crossings; "PER"
 * is the first whole period, "CPER" the mean of every whole cycle; "PHAS" is the phase, in
 * degrees, of the rising 50 % crossing nearest the trigger point; the overshoots and preshoots
 * are percent of the amplitude; "THD", "SNR", "SNDR" and "SFDR" are in dB and "ENOB" in bits:
 * the fundamental from a least-squares sine fit, the harmonics 2-10 from Hann-windowed
 * amplitudes of what the fit leaves, the noise the rest of it, each power at least 1e-12 of the
 * record's variance (a 120 dB floor). A
 * mask test (limit measurement 40) compares each sample of its source with the same sample of
 * its lower and upper reference records, both moved by the mask's vertical offset. */
#ifndef VQSCOPE_SIMULATION_H
#define VQSCOPE_SIMULATION_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test signal shapes (extension). */
#define VQSCOPE_SIM_SIGNAL_NONE 0     /**< no signal: the input keeps its record */
#define VQSCOPE_SIM_SIGNAL_SINE 1     /**< sine */
#define VQSCOPE_SIM_SIGNAL_SQUARE 2   /**< square wave, 50 % duty, high first */
#define VQSCOPE_SIM_SIGNAL_TRIANGLE 3 /**< triangle, rising through its middle at phase 0 */
#define VQSCOPE_SIM_SIGNAL_PULSE 4    /**< pulse train, 10 % duty, high first */
#define VQSCOPE_SIM_SIGNAL_NOISE 5    /**< uniform noise spanning the amplitude, no period */

/* Measurement modes of a simulated instrument (extension). */
#define VQSCOPE_SIM_MEASUREMENTS_TABLE 0    /**< results from the result table */
#define VQSCOPE_SIM_MEASUREMENTS_COMPUTED 1 /**< results computed from the records */

/** Status word of a computed measurement the record cannot give (its value reads 9.91e37). */
#define VQSCOPE_SIM_NO_RESULT 1

/** Extension: gives input @p channel of a simulated instrument a test signal, sampled by the
 *  acquisitions that follow: amplitude/2 * w(frequency * t + phase) + offset, w the unit shape
 *  (-1 to 1). VQSCOPE_SIM_SIGNAL_NONE takes the signal away again (the input keeps its record).
 *  For VQSCOPE_SIM_SIGNAL_NOISE the frequency is not used. Values are checked before anything
 *  changes.
 *  @param handle simulated instrument handle (a hardware handle is refused with -220)
 *  @param channel input 0-3, one the model has (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,3}
 *  @param shape a VQSCOPE_SIM_SIGNAL_ shape (-220 otherwise)
 *      @vqcodes{VQSCOPE_SIM_SIGNAL} @vqrange{0,5}
 *  @param amplitude peak-to-peak amplitude, 0 to 1000 (-220 otherwise) @vqrange{0,1000} @vqunit{V}
 *  @param frequency frequency, 0.001 to 1e11 (-220 otherwise) @vqrange{0.001,1e11} @vqunit{Hz}
 *  @param offset offset, -1000 to 1000 (-220 otherwise) @vqrange{-1000,1000} @vqunit{V}
 *  @return 0, or -220 for a hardware handle or a value outside its range (nothing changed) */
VQSCOPE_API int vqscopeM_sim_signal(int handle, int channel, int shape, double amplitude, double frequency,
                                    double offset);

/** Extension: adds Gaussian noise of @p volts_rms to every signal a simulated instrument
 *  samples (0: none), from a generator started at @p seed: the same seed gives the same
 *  sequence of acquisitions again. Applies to inputs that have a signal.
 *  @param handle simulated instrument handle (a hardware handle is refused with -220)
 *  @param volts_rms noise RMS, 0 to 100 (-220 otherwise) @vqrange{0,100} @vqunit{V}
 *  @param seed start of the noise generator
 *  @return 0, or -220 for a hardware handle or a level outside its range (nothing changed) */
VQSCOPE_API int vqscopeM_sim_noise(int handle, double volts_rms, unsigned seed);

/** Extension: where a simulated instrument's measurements, limit tests and mask tests take
 *  their values from: VQSCOPE_SIM_MEASUREMENTS_TABLE the result table (as after opening),
 *  VQSCOPE_SIM_MEASUREMENTS_COMPUTED the channels' records.
 *  @param handle simulated instrument handle (a hardware handle is refused with -220)
 *  @param computed a VQSCOPE_SIM_MEASUREMENTS_ mode (-220 otherwise)
 *      @vqcodes{VQSCOPE_SIM_MEASUREMENTS} @vqrange{0,1}
 *  @return 0, or -220 for a hardware handle or a mode other than 0 and 1 (nothing changed)
 *  @vqpair{vqscopeM_sim_measurements_query} */
VQSCOPE_API int vqscopeM_sim_measurements(int handle, int computed);

/** Extension: reads where a simulated instrument's measurements take their values from.
 *  @param handle simulated instrument handle (a hardware handle is refused with -220)
 *  @param[out] computed receives the VQSCOPE_SIM_MEASUREMENTS_ mode
 *      @vqcodes{VQSCOPE_SIM_MEASUREMENTS}
 *  @return 0, or -220 for a hardware handle or a null @p computed (nothing written) */
VQSCOPE_API int vqscopeM_sim_measurements_query(int handle, int *computed);

#ifdef __cplusplus
}
#endif
#endif
