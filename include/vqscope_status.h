/** @file
 * vqscope_status.h - status registers, calibration, trigger outputs, external output and
 * reference oscillator. Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Unless a comment says otherwise, every function returns 0 or a positive value on success and
 * passes every negative status of the I/O library up unchanged; outputs are written only on
 * success. On a simulated instrument the function is answered by the simulator.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_STATUS_H
#define VQSCOPE_STATUS_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- status registers ----------------------------------------------------------------
 * Register values and enable masks are passed through as integers; the library checks none of
 * them. Setters return the send's status, queries the receive's status. On a simulated
 * instrument the enables are stored and read back; event and condition registers read 0. */

/* Bits of the operation event register that the library interprets. */
#define VQSCOPE_OPERATION_TRIGGER_EVENT 256      /**< bit 8: a trigger occurred */
#define VQSCOPE_OPERATION_LIMIT_TEST_EVENT 512   /**< bit 9: limit test (bit 10 on 0x12000101) */

/** Service-request enable mask of the status byte ("*SRE %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_status_register_enable_query} */
VQSCOPE_API int vqscopeM_single_status_register_enable(int handle, int value);
/** Service-request enable mask ("*SRE?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_status_register_enable_query(int handle, int *value);
/** Status byte ("*STB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_status_register_query(int handle, int *value);

/** Standard event enable mask ("*ESE %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_standard_register_enable_query} */
VQSCOPE_API int vqscopeM_single_standard_register_enable(int handle, int value);
/** Standard event enable mask ("*ESE?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_standard_register_enable_query(int handle, int *value);
/** Standard event register ("*ESR?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_standard_register_query(int handle, int *value);

/** Operation register enable mask ("STAT:OPER:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_operation_register_enable_query} */
VQSCOPE_API int vqscopeM_single_operation_register_enable(int handle, int value);
/** Operation register enable mask ("STAT:OPER:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_operation_register_enable_query(int handle, int *value);
/** Operation event register ("STAT:OPER?"); see VQSCOPE_OPERATION_TRIGGER_EVENT.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_operation_register_query(int handle, int *value);
/** Operation condition register ("STAT:OPER:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_operation_register_condition_query(int handle, int *value);

/** Questionable register enable mask ("STAT:QUES:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_questionable_register_enable_query} */
VQSCOPE_API int vqscopeM_single_questionable_register_enable(int handle, int value);
/** Questionable register enable mask ("STAT:QUES:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_questionable_register_enable_query(int handle, int *value);
/** Questionable event register ("STAT:QUES?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_questionable_register_query(int handle, int *value);
/** Questionable condition register ("STAT:QUES:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_questionable_register_condition_query(int handle, int *value);

/** Voltage register enable mask ("STAT:QUES:VOLT:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_voltage_register_enable_query} */
VQSCOPE_API int vqscopeM_single_voltage_register_enable(int handle, int value);
/** Voltage register enable mask ("STAT:QUES:VOLT:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_voltage_register_enable_query(int handle, int *value);
/** Voltage event register ("STAT:QUES:VOLT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_voltage_register_query(int handle, int *value);
/** Voltage condition register ("STAT:QUES:VOLT:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_voltage_register_condition_query(int handle, int *value);

/** Calibration register enable mask ("STAT:QUES:CAL:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_calibration_register_enable_query} */
VQSCOPE_API int vqscopeM_single_calibration_register_enable(int handle, int value);
/** Calibration register enable mask ("STAT:QUES:CAL:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_calibration_register_enable_query(int handle, int *value);
/** Calibration event register ("STAT:QUES:CAL?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_calibration_register_query(int handle, int *value);
/** Calibration condition register ("STAT:QUES:CAL:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_calibration_register_condition_query(int handle, int *value);

/** Frequency register enable mask ("STAT:QUES:FREQ:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_frequency_register_enable_query} */
VQSCOPE_API int vqscopeM_single_frequency_register_enable(int handle, int value);
/** Frequency register enable mask ("STAT:QUES:FREQ:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_frequency_register_enable_query(int handle, int *value);
/** Frequency event register ("STAT:QUES:FREQ?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_frequency_register_query(int handle, int *value);
/** Frequency condition register ("STAT:QUES:FREQ:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_frequency_register_condition_query(int handle, int *value);

/** Test register enable mask ("STAT:QUES:TEST:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_test_register_enable_query} */
VQSCOPE_API int vqscopeM_single_test_register_enable(int handle, int value);
/** Test register enable mask ("STAT:QUES:TEST:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_test_register_enable_query(int handle, int *value);
/** Test event register ("STAT:QUES:TEST?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_test_register_query(int handle, int *value);
/** Test condition register ("STAT:QUES:TEST:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_test_register_condition_query(int handle, int *value);

/* Digitizer registers. Each digitizer serves two inputs, so an instrument with c inputs has
 * c / 2 digitizers. The input count is read first (vqscopeM_num_of_chan; on hardware an
 * identification query): when that fails its negative status is returned and nothing else
 * is sent; for a digitizer number above c / 2 the call returns 0 at once, sending nothing and
 * leaving the output unchanged. Digitizer numbers of 0 or below are not rejected. */

/** Digitizer @p digitizer enable mask ("STAT:QUES:TEST:DIG%d:ENAB %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param digitizer digitizer number from 1 (not checked below 1)
 *  @param value enable mask, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; a negative
 *      status when the input count cannot be read; 0 for a digitizer above inputs / 2 (nothing
 *      sent) @vqpair{vqscopeM_single_digitizer_register_enable_query} */
VQSCOPE_API int vqscopeM_single_digitizer_register_enable(int handle, int digitizer, int value);
/** Digitizer enable mask ("STAT:QUES:TEST:DIG%d:ENAB?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param digitizer digitizer number from 1 (not checked below 1)
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; a negative
 *      status when the input count cannot be read; 0 for a digitizer above inputs / 2 (nothing
 *      sent) */
VQSCOPE_API int vqscopeM_single_digitizer_register_enable_query(int handle, int digitizer, int *value);
/** Digitizer event register ("STAT:QUES:TEST:DIG%d?"). A simulated instrument returns 1 for a
 *  digitizer it lacks.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param digitizer digitizer number from 1 (not checked below 1)
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; a negative
 *      status when the input count cannot be read; 0 for a digitizer above inputs / 2 (nothing
 *      sent) */
VQSCOPE_API int vqscopeM_single_digitizer_register_query(int handle, int digitizer, int *value);
/** Digitizer condition register ("STAT:QUES:TEST:DIG%d:COND?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param digitizer digitizer number from 1 (not checked below 1)
 *  @param[out] value receives the register value
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; a negative
 *      status when the input count cannot be read; 0 for a digitizer above inputs / 2 (nothing
 *      sent) */
VQSCOPE_API int vqscopeM_single_digitizer_register_condition_query(int handle, int digitizer, int *value);

/* Aggregates. They call the single functions above in the order status byte, standard event,
 * frequency, test, operation, questionable, voltage, calibration, digitizer 1, digitizer 2;
 * they stop at the first negative status and return it (later outputs stay unwritten, later
 * masks unsent), otherwise they return the status of the digitizer-2 step. Note that the
 * argument order differs from the call order: the standard event comes fifth. */

/** Reads the status byte and the standard event register, then for frequency, test,
 *  operation, questionable, voltage, calibration and digitizers 1 and 2 the condition
 *  registers when @p condition is non-zero, else the event registers.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param condition non-zero: read the condition registers, 0: the event registers
 *  @param[out] status_byte receives the status byte value
 *  @param[out] frequency receives the frequency register value
 *  @param[out] test receives the test register value
 *  @param[out] operation receives the operation register value
 *  @param[out] standard receives the standard event register value
 *  @param[out] questionable receives the questionable register value
 *  @param[out] voltage receives the voltage register value
 *  @param[out] calibration receives the calibration register value
 *  @param[out] digitizer1 receives the digitizer 1 register value
 *  @param[out] digitizer2 receives the digitizer 2 register value
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_status(int handle, int condition, int *status_byte, int *frequency, int *test,
                                int *operation, int *standard, int *questionable, int *voltage,
                                int *calibration, int *digitizer1, int *digitizer2);
/** Sets all ten enable masks.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param status_byte service-request enable mask
 *  @param frequency frequency register enable mask
 *  @param test test register enable mask
 *  @param operation operation register enable mask
 *  @param standard standard event enable mask
 *  @param questionable questionable register enable mask
 *  @param voltage voltage register enable mask
 *  @param calibration calibration register enable mask
 *  @param digitizer1 digitizer 1 enable mask
 *  @param digitizer2 digitizer 2 enable mask
 *  @return the last call's status, or the first negative status
 *      @vqpair{vqscopeM_event_status_enable_query} */
VQSCOPE_API int vqscopeM_event_status_enable(int handle, int status_byte, int frequency, int test,
                                             int operation, int standard, int questionable, int voltage,
                                             int calibration, int digitizer1, int digitizer2);
/** Reads all ten enable masks.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] status_byte receives the service-request enable mask
 *  @param[out] frequency receives the frequency enable mask
 *  @param[out] test receives the test enable mask
 *  @param[out] operation receives the operation enable mask
 *  @param[out] standard receives the standard event enable mask
 *  @param[out] questionable receives the questionable enable mask
 *  @param[out] voltage receives the voltage enable mask
 *  @param[out] calibration receives the calibration enable mask
 *  @param[out] digitizer1 receives the digitizer 1 enable mask
 *  @param[out] digitizer2 receives the digitizer 2 enable mask
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_event_status_enable_query(int handle, int *status_byte, int *frequency,
                                                   int *test, int *operation, int *standard,
                                                   int *questionable, int *voltage, int *calibration,
                                                   int *digitizer1, int *digitizer2);

/** Presets the status system ("STAT:PRES"). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_status_preset(int handle);
/** Clears the status registers ("*CLS", raw bytes). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_clear_status(int handle);
/** Arms the operation-complete bit ("*OPC", raw bytes). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_enable_operation_complete(int handle);

/* ---- calibration ---------------------------------------------------------------------
 * Each command exists only for some model codes; on any other model, and on a simulated
 * instrument unless stated, the function sends nothing, returns 0 and leaves its outputs
 * unchanged. Channel arguments are channel indexes 0-11, sent as the input number
 * (index mod 4) + 1. Every write carries the instrument's calibration guard number.
 * Model groups: "wide" = 0x12000201, 0x12000202, 0x12000204, 0x12010201, 0x12010202,
 * 0x12010204, 0x12020201, 0x12020202, 0x12020204; "narrow" = 0x12010201, 0x12010202,
 * 0x12010204. Setters return the send's status, queries the receive's status. */

/** Trigger zero adjustment of the input of @p channel (narrow group).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_trigger_zero_adjust(int handle, int channel, double value);
/** Trigger gain adjustment of the input of @p channel (narrow group).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_trigger_gain_adjust(int handle, int channel, double value);
/** Range adjustment of the input of @p channel (0x12000102 only).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_range_adjust(int handle, int channel, double value);
/** Input adjustment of the input of @p channel (0x12000102 only).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_input_adjust(int handle, int channel, double value);
/** Gain adjustment of the input of @p channel (0x12000101, 0x12000401, wide group). Model
 *  0x12000401 takes @p a, @p b, @p n and @p c; the others take only @p c.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param a first coefficient (used by model 0x12000401)
 *  @param b second coefficient (used by model 0x12000401)
 *  @param n count argument (used by model 0x12000401)
 *  @param c adjustment value (every model)
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_gain_adjust(int handle, int channel, double a, double b, int n, double c);
/** Reference oscillator adjustment (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_adjust(int handle, int value);
/** External input adjustment (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value adjustment value
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_external_adjust(int handle, double value);
/** Reference oscillator adjustment back to its default (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_default(int handle);
/** External input adjustment back to its default (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_external_default(int handle);
/** Every adjustment back to its default (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_default(int handle);
/** Saves the adjustments in the calibration store (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_save(int handle);
/** Restores the adjustments from the calibration store ("CAL:REST", raw bytes; every hardware
 *  model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the send's status (0 or positive), a negative I/O status on failure; 0 on other models
 *      and when simulated (nothing sent) */
VQSCOPE_API int vqscopeM_calibrate_restore(int handle);

/** Range calibration data of the input of @p channel (0x12000102 only).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_range_data_query(int handle, int channel, uint32_t *first, uint32_t *second);
/** Input calibration data of the input of @p channel (0x12000102 only).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_input_data_query(int handle, int channel, uint32_t *first, uint32_t *second);
/** Trigger calibration data of the input of @p channel (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_trigger_data_query(int handle, int channel, uint32_t *first, uint32_t *second);
/** External input calibration data (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_external_data_query(int handle, uint32_t *first, uint32_t *second);
/** Reference oscillator calibration data (every hardware model).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] data receives the calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_data_query(int handle, uint32_t *data);
/** Offset calibration data of the input of @p channel (0x12000101, 0x12000102, 0x12000401,
 *  wide group). 0x12000101 and 0x12000401 write both outputs (0x12000401 passes @p a, @p b,
 *  @p n with the query); 0x12000102 and the wide group write only @p second.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param a first coefficient (used by model 0x12000401)
 *  @param b second coefficient (used by model 0x12000401)
 *  @param n count argument (used by model 0x12000401)
 *  @param[out] first receives the first value (0x12000101, 0x12000401)
 *  @param[out] second receives the second value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_offset_data_query(int handle, int channel, double a, double b, int n,
                                                     uint32_t *first, uint32_t *second);
/** Gain calibration data of the input of @p channel (0x12000101, 0x12000401, wide group);
 *  0x12000401 passes @p a, @p b, @p n with the query.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param a first coefficient (used by model 0x12000401)
 *  @param b second coefficient (used by model 0x12000401)
 *  @param n count argument (used by model 0x12000401)
 *  @param[out] data receives the calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_gain_data_query(int handle, int channel, double a, double b, int n,
                                                   uint32_t *data);
/** Converter table entry @p entry of the input of @p channel (0x12000102 only).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, sent as input number (index mod 4) + 1
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param entry converter table entry, sent as given
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_adc_table_data_query(int handle, int channel, int entry, uint32_t *first,
                                                        uint32_t *second);
/** Calibration data of converter @p converter (sent as given). 0x12000101 and 0x12000401
 *  write all four outputs, the wide group the first two; other models none.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param converter converter number, sent as given
 *  @param[out] first receives the first calibration value
 *  @param[out] second receives the second calibration value
 *  @param[out] third receives the third value (0x12000101, 0x12000401)
 *  @param[out] fourth receives the fourth value (0x12000101, 0x12000401)
 *  @return the receive's status (0 or positive), a negative I/O status on failure; 0 on other
 *      models and when simulated (outputs unchanged) */
VQSCOPE_API int vqscopeM_calibrate_adc_data_query(int handle, int converter, uint32_t *first, uint32_t *second,
                                                  uint32_t *third, uint32_t *fourth);

/** Calibration date ("CAL:DATE?") as three numbers. Simulated: 1, 1, 1.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] first receives the first date number (1 when simulated)
 *  @param[out] second receives the second date number (1 when simulated)
 *  @param[out] third receives the third date number (1 when simulated)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_calibrate_date(int handle, uint16_t *first, uint16_t *second, uint16_t *third);
/** Runs the self-calibration ("*CAL?") and writes its result (0: passed). The reply time-out
 *  is switched off for the run and restored afterwards on every path, also when the query
 *  fails. Simulated: writes 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] result receives the self-calibration result (0: passed)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_calibrate(int handle, int *result);
/** Measured reference frequency: four bytes read from instrument address 0x9010007C; returns
 *  the block read's status. Simulated: writes 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] frequency receives the measured reference frequency (0 when simulated)
 *  @return the block read's status (0 or positive), or a negative I/O status */
VQSCOPE_API int vqscopeM_calibrate_reference_frequency_query(int handle, uint32_t *frequency);

/* ---- trigger lines ---------------------------------------------------------------------
 * Lines are the trigger output codes 0-7 ("TTLT0".."TTLT7"), 8 ("ECLT0") and 9 ("ECLT1");
 * any other line gives -220 on real and simulated instruments alike. Output sources are the
 * codes 0-11 of vqscopeM_output_source_int_to_string (-220 otherwise). Polarity: non-zero
 * positive ("POS", read back as 1), 0 negative ("NEG"). A keyword reply that matches no
 * keyword gives -902 and leaves the output unchanged. */

/* Drive modes of vqscopeM_output_trigger_mode. */
#define VQSCOPE_TRIGGER_LINE_WIRED_OR 0 /**< "WIR" */
#define VQSCOPE_TRIGGER_LINE_DRIVEN 1   /**< "DRIV" */
#define VQSCOPE_TRIGGER_LINE_BIASED 2   /**< "BIAS" */

/** Enables (non-zero) or disables the output onto @p line ("OUTP:%s %d"). The simulator's
 *  record of the line follows the state on hardware too, after a successful send. Returns 0
 *  on success, or the send's negative status.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param state non-zero enables, 0 disables
 *  @return 0; -220 for a line outside 0-9; the send's negative status on failure
 *      @vqpair{vqscopeM_single_output_trigger_state_query} */
VQSCOPE_API int vqscopeM_single_output_trigger_enable(int handle, int line, int state);
/** Output state of @p line ("OUTP:%s?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] state receives the state read
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9 */
VQSCOPE_API int vqscopeM_single_output_trigger_state_query(int handle, int line, int *state);
/** Signal that drives @p line ("OUTP:%s:SOUR %s").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param source output source code 0-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_OUTPUT_SOURCE} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9; -220 for a source outside 0-11
 *      @vqpair{vqscopeM_single_output_trigger_source_query} */
VQSCOPE_API int vqscopeM_single_output_trigger_source(int handle, int line, int source);
/** Signal that drives @p line; returns 0 or -902 for an unknown source keyword.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] source receives the output source code 0-11 @vqcodes{VQSCOPE_OUTPUT_SOURCE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9; -902 for an unknown source keyword */
VQSCOPE_API int vqscopeM_single_output_trigger_source_query(int handle, int line, int *source);
/** Polarity of @p line ("OUTP:%s:POL %s").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param polarity non-zero positive ("POS"), 0 negative ("NEG")
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9 @vqpair{vqscopeM_single_output_trigger_polarity_query} */
VQSCOPE_API int vqscopeM_single_output_trigger_polarity(int handle, int line, int polarity);
/** Polarity of @p line: 1 positive, 0 negative.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] polarity receives 1 positive or 0 negative
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9; -902 for an unknown reply */
VQSCOPE_API int vqscopeM_single_output_trigger_polarity_query(int handle, int line, int *polarity);
/** Drive mode of @p line ("OUTP:%s:MODE %s"); a mode other than 0-2 gives -902, nothing sent.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param mode a VQSCOPE_TRIGGER_LINE_ drive mode 0-2 (-902 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_LINE} @vqrange{0,2}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9; -902 for a mode outside 0-2 (nothing sent)
 *      @vqpair{vqscopeM_output_trigger_mode_query} */
VQSCOPE_API int vqscopeM_output_trigger_mode(int handle, int line, int mode);
/** Drive mode of LXI line number @p line 0-7 ("OUTP:LXI%d:MODE?"); -220 for another number.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line LXI line number 0-7 (-220 otherwise) @vqrange{0,7}
 *  @param[out] mode receives a VQSCOPE_TRIGGER_LINE_ drive mode @vqcodes{VQSCOPE_TRIGGER_LINE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      number outside 0-7; -902 for an unknown reply */
VQSCOPE_API int vqscopeM_output_trigger_mode_query(int handle, int line, int *mode);
/** State sensed on @p line ("SENS:%s?"). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] state receives the state sensed on the line (0 when simulated)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a line
 *      outside 0-9 */
VQSCOPE_API int vqscopeM_input_trigger_query(int handle, int line, int *state);
/** Sets enable state, source and polarity of @p line, in that order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param state non-zero enables, 0 disables
 *  @param source output source code 0-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_OUTPUT_SOURCE} @vqrange{0,11}
 *  @param polarity non-zero positive ("POS"), 0 negative ("NEG")
 *  @return the last call's status, or the first negative status (-220 for a line or source outside
 *      its table) @vqpair{vqscopeM_output_trigger_query} */
VQSCOPE_API int vqscopeM_output_trigger(int handle, int line, int state, int source, int polarity);
/** Reads enable state, source and polarity of @p line, in that order.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param line trigger line code 0-9 ("TTLT0".."TTLT7", "ECLT0", "ECLT1"; -220 otherwise)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] state receives the state read
 *  @param[out] source receives the output source code 0-11 @vqcodes{VQSCOPE_OUTPUT_SOURCE}
 *  @param[out] polarity receives 1 positive or 0 negative
 *  @return the last call's status, or the first negative status (-220, -902 included) */
VQSCOPE_API int vqscopeM_output_trigger_query(int handle, int line, int *state, int *source, int *polarity);

/* ---- external output ------------------------------------------------------------------- */

/* Pulse modes of the external output. */
#define VQSCOPE_PULSE_MODE_PULSE 0 /**< "PULS" (sent for every value but 1) */
#define VQSCOPE_PULSE_MODE_CLOCK 1 /**< "CLOC" */
/** Output source code that makes the external output a pulse generator ("PULS"). */
#define VQSCOPE_OUTPUT_SOURCE_PULSE 8

/** Enables (non-zero) or disables the external output ("OUTP:EXT %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state non-zero enables, 0 disables
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_output_external_state_query} */
VQSCOPE_API int vqscopeM_single_output_external_enable(int handle, int state);
/** External output state ("OUTP:EXT?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the state read
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_output_external_state_query(int handle, int *state);
/** External output source 0-11 ("OUTP:EXT:SOUR %s").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source output source code 0-11 (-220 otherwise)
 *      @vqcodes{VQSCOPE_OUTPUT_SOURCE} @vqrange{0,11}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -220 for a
 *      source outside 0-11 @vqpair{vqscopeM_single_output_external_source_query} */
VQSCOPE_API int vqscopeM_single_output_external_source(int handle, int source);
/** External output source; returns 0 or -902 for an unknown source keyword.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives the output source code 0-11 @vqcodes{VQSCOPE_OUTPUT_SOURCE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown source keyword */
VQSCOPE_API int vqscopeM_single_output_external_source_query(int handle, int *source);
/** External output polarity ("OUTP:EXT:POL %s").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param polarity non-zero positive ("POS"), 0 negative ("NEG")
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_output_external_polarity_query} */
VQSCOPE_API int vqscopeM_single_output_external_polarity(int handle, int polarity);
/** External output polarity: 1 positive, 0 negative.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] polarity receives 1 positive or 0 negative
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown reply */
VQSCOPE_API int vqscopeM_single_output_external_polarity_query(int handle, int *polarity);
/** Pulse mode ("OUTP:EXT:PULS:MODE %s"): 1 clock, any other value pulse.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param mode 1 clock ("CLOC"), any other value pulse ("PULS") @vqcodes{VQSCOPE_PULSE_MODE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_output_external_pulse_mode_query} */
VQSCOPE_API int vqscopeM_single_output_external_pulse_mode(int handle, int mode);
/** Pulse mode: 1 clock, 0 pulse.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] mode receives 1 clock or 0 pulse @vqcodes{VQSCOPE_PULSE_MODE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown reply */
VQSCOPE_API int vqscopeM_single_output_external_pulse_mode_query(int handle, int *mode);
/** Pulse period in seconds ("OUTP:EXT:PULS:PER %lg").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param period pulse period in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_output_external_pulse_period_query} */
VQSCOPE_API int vqscopeM_single_output_external_pulse_period(int handle, double period);
/** Pulse period in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] period receives the pulse period in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_output_external_pulse_period_query(int handle, double *period);
/** Sets state, source and polarity; when the source is 8 (pulse) also the pulse period and
 *  then the pulse mode. For any other source the pulse arguments are ignored.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state non-zero enables, 0 disables
 *  @param source output source code 0-11 (-220 otherwise); 8 also sets the pulse
 *      @vqcodes{VQSCOPE_OUTPUT_SOURCE} @vqrange{0,11}
 *  @param polarity non-zero positive ("POS"), 0 negative ("NEG")
 *  @param pulse_mode 1 clock, any other value pulse (used only for source 8)
 *      @vqcodes{VQSCOPE_PULSE_MODE}
 *  @param period pulse period in seconds (used only for source 8) @vqunit{s}
 *  @return the last call's status, or the first negative status
 *      @vqpair{vqscopeM_output_external_query} */
VQSCOPE_API int vqscopeM_output_external(int handle, int state, int source, int polarity, int pulse_mode,
                                         double period);
/** Reads state, source and polarity; when the source read is 8 also the pulse mode and then
 *  the pulse period (otherwise those two outputs are left unchanged).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the state read
 *  @param[out] source receives the output source code 0-11 @vqcodes{VQSCOPE_OUTPUT_SOURCE}
 *  @param[out] polarity receives 1 positive or 0 negative
 *  @param[out] pulse_mode receives 1 clock or 0 pulse (source 8 only) @vqcodes{VQSCOPE_PULSE_MODE}
 *  @param[out] period receives the pulse period in seconds (source 8 only) @vqunit{s}
 *  @return the last call's status, or the first negative status (-902 included) */
VQSCOPE_API int vqscopeM_output_external_query(int handle, int *state, int *source, int *polarity,
                                               int *pulse_mode, double *period);

/* ---- reference oscillator and output event time --------------------------------------- */

/* Reference oscillator sources. */
#define VQSCOPE_ROSC_INTERNAL 0 /**< "INT" (sent for every value but 1 and 2) */
#define VQSCOPE_ROSC_CLK10 1    /**< "CLK10" */
#define VQSCOPE_ROSC_EXTERNAL 2 /**< "EXT" */

/** Reference oscillator source ("ROSC:SOUR %s").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param source a VQSCOPE_ROSC_ source (any other value: "INT") @vqcodes{VQSCOPE_ROSC}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_reference_oscillator_source_query} */
VQSCOPE_API int vqscopeM_single_reference_oscillator_source(int handle, int source);
/** Reference oscillator source: 0 internal, 1 CLK10, 2 external.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] source receives a VQSCOPE_ROSC_ source 0-2 @vqcodes{VQSCOPE_ROSC}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure; -902 for an
 *      unknown reply */
VQSCOPE_API int vqscopeM_single_reference_oscillator_source_query(int handle, int *source);
/** Enables (non-zero) or disables the reference oscillator output ("ROSC:OUTP %d").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state non-zero enables, 0 disables
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_single_output_reference_oscillator_query} */
VQSCOPE_API int vqscopeM_single_output_reference_oscillator_enable(int handle, int state);
/** Reference oscillator output state ("ROSC:OUTP?").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the output state
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_single_output_reference_oscillator_query(int handle, int *state);
/** Sets the output state, then the source.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state non-zero enables, 0 disables
 *  @param source a VQSCOPE_ROSC_ source (any other value: "INT") @vqcodes{VQSCOPE_ROSC}
 *  @return the last call's status, or the first negative status
 *      @vqpair{vqscopeM_output_reference_oscillator_query} */
VQSCOPE_API int vqscopeM_output_reference_oscillator(int handle, int state, int source);
/** Reads the output state, then the source.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the output state
 *  @param[out] source receives a VQSCOPE_ROSC_ source 0-2 @vqcodes{VQSCOPE_ROSC}
 *  @return the last call's status, or the first negative status (-902 included) */
VQSCOPE_API int vqscopeM_output_reference_oscillator_query(int handle, int *state, int *source);
/** Output event time in seconds ("OUTP:EVEN %lg").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param time output event time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_output_event_time_query} */
VQSCOPE_API int vqscopeM_output_event_time(int handle, double time);
/** Output event time in seconds.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] time receives the output event time in seconds @vqunit{s}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_output_event_time_query(int handle, double *time);

#ifdef __cplusplus
}
#endif
#endif
