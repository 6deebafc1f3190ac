/** @file
 * vqscope_vertical.h - input channel front end: range, offset, position, protection,
 * impedance, filter, probe attenuation, coupling, the vertical aggregates and range stepping.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Channel indexes are 0-11 (0-3 the inputs "INP1".."INP4", 4-7 the calc channels, 8-11 the
 * reference channels). Two ways of naming the channel are used:
 *  - by input number: range, offset, position and protection send "VOLT<n>" with n = 1-4
 *    (index mod 4 plus 1; an index outside 0-11 gives 1), so these never fail on the index;
 *  - by keyword: impedance, filter, attenuation and coupling send "INP1".."REF4" and return
 *    -220 for an index outside 0-11, on simulated instruments too.
 * Setters return the status of their command; queries return the first negative status of
 * the query or its reply, else the status of the reply, and leave the output untouched on
 * failure. On a simulated instrument (handle below 32) every function returns the result of
 * its simulator twin, which receives the channel index as passed; the twins refuse a channel
 * the simulated model lacks with 1 (setters of coupling, impedance, filter, attenuation: -1).
 * On models 0x12010201, 0x12010202 and 0x12010204 the range, impedance, filter and coupling
 * setters send nothing and return 0 (after the channel check); their queries are sent.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_VERTICAL_H
#define VQSCOPE_VERTICAL_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Coupling codes. Any other value is treated as VQSCOPE_COUPLING_AC. */
#define VQSCOPE_COUPLING_AC 0 /**< "AC" */
#define VQSCOPE_COUPLING_DC 1 /**< "DC" */
#define VQSCOPE_COUPLING_AC_HIGH_PASS 2 /**< AC with the high-pass filter (model 0x12000102) */

/* ---- single settings by input number ------------------------------------------------ */

/** Full-scale range in volts peak to peak ("VOLT<n>:RANG:PTP <range>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param range full-scale range in volts peak to peak @vqunit{V}
 *  @return the command's status, or a negative I/O status; 1 from the simulator for an index
 *      outside 0-11 @vqpair{vqscopeM_single_input_range_query} */
VQSCOPE_API int vqscopeM_single_input_range(int handle, int channel, double range);
/** Reads the full-scale range, volts peak to peak ("VOLT<n>:RANG:PTP?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] range receives the range in volts peak to peak @vqunit{V}
 *  @return the reply's status, or the first negative status; 1 from the simulator for a channel it
 *      lacks */
VQSCOPE_API int vqscopeM_single_input_range_query(int handle, int channel, double *range);
/** Offset in volts ("VOLT<n>:RANG:OFFS <offset>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param offset offset in volts @vqunit{V}
 *  @return the command's status, or a negative I/O status; 1 from the simulator for an index
 *      outside 0-11 @vqpair{vqscopeM_single_input_offset_query} */
VQSCOPE_API int vqscopeM_single_input_offset(int handle, int channel, double offset);
/** Reads the offset in volts ("VOLT<n>:RANG:OFFS?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] offset receives the offset in volts @vqunit{V}
 *  @return the reply's status, or the first negative status; 1 from the simulator for a channel it
 *      lacks */
VQSCOPE_API int vqscopeM_single_input_offset_query(int handle, int channel, double *offset);
/** Vertical position ("VOLT<n>:RANG:POS <position>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param position vertical position (a fraction of the screen on the simulator)
 *  @return the command's status, or a negative I/O status; 1 from the simulator for a channel it
 *      lacks @vqpair{vqscopeM_input_position_query} */
VQSCOPE_API int vqscopeM_input_position(int handle, int channel, double position);
/** Reads the vertical position ("VOLT<n>:RANG:POS?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] position receives the vertical position
 *  @return the reply's status, or the first negative status; 1 from the simulator for a channel it
 *      lacks */
VQSCOPE_API int vqscopeM_input_position_query(int handle, int channel, double *position);
/** Overload protection state, 0 off or 1 on ("VOLT<n>:PROT <state>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param state 0 off, 1 on
 *  @return the command's status, or a negative I/O status; 1 from the simulator for a channel it
 *      lacks @vqpair{vqscopeM_input_protection_state_query} */
VQSCOPE_API int vqscopeM_input_protection_state(int handle, int channel, int state);
/** Reads the overload protection state ("VOLT<n>:PROT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index; sent as input number (index mod 4) + 1, 1 for an index outside
 *      0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] state receives the protection state
 *  @return the reply's status, or the first negative status; 1 from the simulator for a channel it
 *      lacks */
VQSCOPE_API int vqscopeM_input_protection_state_query(int handle, int channel, int *state);

/* ---- single settings by channel keyword (-220 for an index outside 0-11) -------------- */

/** Input impedance in ohms, e.g. 50 or 1e6 ("<ch>:IMP <ohms>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param impedance input impedance in ohms, e.g. 50 or 1e6 @vqunit{Ohm}
 *  @return the command's status; -220 for an index outside 0-11; a negative I/O status; -1 from the
 *      simulator for a channel it lacks @vqpair{vqscopeM_single_input_impedance_query} */
VQSCOPE_API int vqscopeM_single_input_impedance(int handle, int channel, double impedance);
/** Reads the input impedance in ohms ("<ch>:IMP?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] impedance receives the impedance in ohms @vqunit{Ohm}
 *  @return the reply's status; -220 for an index outside 0-11; a negative I/O status; 1 from the
 *      simulator for a channel it lacks */
VQSCOPE_API int vqscopeM_single_input_impedance_query(int handle, int channel, double *impedance);
/** Bandwidth filter, 0 off or 1 on ("<ch>:FILT <filter>").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param filter 0 off, 1 on
 *  @return the command's status; -220 for an index outside 0-11; a negative I/O status; -1 from the
 *      simulator for a channel it lacks @vqpair{vqscopeM_single_input_filter_query} */
VQSCOPE_API int vqscopeM_single_input_filter(int handle, int channel, int filter);
/** Reads the bandwidth filter state ("<ch>:FILT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] filter receives the filter state
 *  @return the reply's status; -220 for an index outside 0-11; a negative I/O status; 1 from the
 *      simulator for a channel it lacks */
VQSCOPE_API int vqscopeM_single_input_filter_query(int handle, int channel, int *filter);
/** Probe attenuation factor ("<ch>:ATT <factor>"); sent to every model.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param attenuation probe attenuation factor
 *  @return the command's status; -220 for an index outside 0-11; a negative I/O status; -1 from the
 *      simulator for a channel it lacks @vqpair{vqscopeM_single_input_attenuation_query} */
VQSCOPE_API int vqscopeM_single_input_attenuation(int handle, int channel, double attenuation);
/** Reads the probe attenuation factor ("<ch>:ATT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] attenuation receives the attenuation factor
 *  @return the reply's status; -220 for an index outside 0-11; a negative I/O status; 1 from the
 *      simulator for a channel it lacks */
VQSCOPE_API int vqscopeM_single_input_attenuation_query(int handle, int channel, double *attenuation);

/** Coupling, one of the VQSCOPE_COUPLING_ codes: 1 sends "DC", every other value "AC"
 *  ("<ch>:COUP AC|DC"). On model 0x12000102 an "AC" coupling is followed by the high-pass
 *  filter ("<ch>:FILT:HPAS 1" for code 2, 0 otherwise); that model returns the status of
 *  the second command.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param coupling a VQSCOPE_COUPLING_ code (any other value: AC) @vqcodes{VQSCOPE_COUPLING}
 *  @return the command's status; -220 for an index outside 0-11; a negative I/O status; -1 from the
 *      simulator for a channel it lacks @vqpair{vqscopeM_single_input_coupling_query} */
VQSCOPE_API int vqscopeM_single_input_coupling(int handle, int channel, int coupling);
/** Reads the coupling: "DC" gives 1, "AC" gives 0, or on model 0x12000102 2 when the
 *  high-pass filter reads 1. Any other reply returns -902 with the output untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] coupling receives a VQSCOPE_COUPLING_ code @vqcodes{VQSCOPE_COUPLING}
 *  @return the reply's status; -220 for an index outside 0-11; a negative I/O status; 1 from the
 *      simulator for a channel it lacks; -902 for an unknown reply */
VQSCOPE_API int vqscopeM_single_input_coupling_query(int handle, int channel, int *coupling);

/* ---- aggregates --------------------------------------------------------------------- */

/** Applies a whole channel set-up in an order that is safe for the input: attenuation; reads
 *  the present settings; offset 0; range 10 V peak to peak if the impedance changes (or
 *  either impedance is not a number); impedance; range; offset; coupling; filter. Stops at
 *  the first negative status (what was applied stays applied); else returns the status of
 *  the filter setter.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param range range in volts peak to peak @vqunit{V}
 *  @param offset offset in volts @vqunit{V}
 *  @param coupling a VQSCOPE_COUPLING_ code @vqcodes{VQSCOPE_COUPLING}
 *  @param impedance input impedance in ohms @vqunit{Ohm}
 *  @param filter bandwidth filter, 0 off or 1 on
 *  @param attenuation probe attenuation factor
 *  @return the filter setter's status, or the first negative status
 *      @vqpair{vqscopeM_vertical_query} */
VQSCOPE_API int vqscopeM_vertical(int handle, int channel, double range, double offset, int coupling,
                                  double impedance, int filter, double attenuation);
/** Reads range, offset, coupling, impedance, attenuation and filter in that order; stops at
 *  the first negative status, else returns the status of the last query. Outputs of the
 *  queries not reached are left untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise) @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] range receives the range in volts peak to peak @vqunit{V}
 *  @param[out] offset receives the offset in volts @vqunit{V}
 *  @param[out] coupling receives a VQSCOPE_COUPLING_ code @vqcodes{VQSCOPE_COUPLING}
 *  @param[out] impedance receives the impedance in ohms @vqunit{Ohm}
 *  @param[out] filter receives the filter state
 *  @param[out] attenuation receives the attenuation factor
 *  @return the last query's status, or the first negative status */
VQSCOPE_API int vqscopeM_vertical_query(int handle, int channel, double *range, double *offset,
                                        int *coupling, double *impedance, int *filter,
                                        double *attenuation);

/* ---- range stepping ----------------------------------------------------------------- */

/** Moves the range of @p channel by @p step entries (any integer; positive is larger) along
 *  the model's ladder of input-referred ranges, chosen by whether the impedance read back
 *  is exactly 50 ohm. The present range divided by the attenuation selects the first entry
 *  within 10 %, else the 1 V entry (8 V on the high-voltage ladder); the result is clamped
 *  to the ends of the ladder and sent multiplied by the attenuation. Model 0x12000102 steps
 *  its continuous range by 8 mV at the input per unit, clamped there to 0.008..50 V.
 *  Returns the first negative status of the queries, else the range setter's status; on a
 *  simulated instrument the twin scales the range by 2 to the power @p step.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param step ladder entries to move (any integer; positive is larger)
 *  @return the range setter's status, or the first negative status of the queries; 1 from the
 *      simulator for a channel it lacks */
VQSCOPE_API int vqscopeM_input_range_increment(int handle, int channel, int step);

/** Continuous range of model 0x12000102, volts peak to peak at the input:
 *  step 0.008, minimum 0.008, maximum 50, in this order. */
VQSCOPE_API extern const double vq7320_ranges[3];

#ifdef __cplusplus
}
#endif
#endif
