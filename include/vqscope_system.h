/** @file
 * vqscope_system.h - housekeeping of the instrument as a whole: device clear, error queue,
 * operation complete, self test, temperature and memory, setups, undo and restore, the
 * identification LED, automatic setup, synchronisation and zoom, reference frequency.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Unless a comment says otherwise, every function returns 0 or a positive value on success and
 * passes every negative status of the I/O library up unchanged; outputs are written only on
 * success. "Simulated:" says what a simulated instrument does.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_SYSTEM_H
#define VQSCOPE_SYSTEM_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test selectors of vqscopeM_test_report and vqscopeM_test_count. */
#define VQSCOPE_TEST_BASIC 0 /**< "BAS" (also sent for every value other than 1 and 2) */
#define VQSCOPE_TEST_SUBMODULE1 1 /**< "SUBM1" */
#define VQSCOPE_TEST_SUBMODULE2 2 /**< "SUBM2": instruments with more than two inputs only */

/* Operations of vqscopeM_save_recall_state. */
#define VQSCOPE_SETUP_SAVE 0 /**< save the setup ("*SAV") */
#define VQSCOPE_SETUP_RECALL 1 /**< recall the setup ("*RCL") */

/** Device clear through the I/O library. Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the I/O library's status; 0 when simulated */
VQSCOPE_API int vqscopeM_device_clear(int handle);

/** Next code of the instrument's error queue ("SYST:ERR?"; only the number is read, 0 when
 *  the queue is empty). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] code receives the next error code (0: queue empty)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_error_next(int handle, int *code);
/** Number of entries in the error queue ("SYST:ERR:COUN?"). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the number of queued errors
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_error_count(int handle, int *count);
/** Error report line ("SYST:ERR:REP?") into @p buffer (at least 256 bytes). Simulated: "".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] buffer receives the text, NUL-terminated (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_error_report(int handle, char *buffer);
/** Reads the error count into @p count, then that many codes into @p codes, which must have
 *  room for as many codes as the instrument counts (vqscopeM_errors_sized is bounded by the
 *  caller's array instead). The count is read again from @p count
 *  before each step. Stops at the first failure; otherwise returns the last call's status
 *  (the count query's when the count is 0 or negative).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] count receives the error count; read back before each step
 *  @param[out] codes receives the codes (room for as many as the instrument counts)
 *      @vqlength{queue}
 *  @return the last call's status, or the first negative status */
VQSCOPE_API int vqscopeM_errors(int handle, int *count, int *codes);
/** Extension: the error queue into an array of @p capacity codes; prefer it to
 *  vqscopeM_errors, which writes as many codes as the instrument counts. The count is read
 *  once ("SYST:ERR:COUN?"; a negative count is taken as 0) and written to @p count. When it
 *  exceeds @p capacity no entry is read (the queue is left as it was) and
 *  VQSCOPE_ERROR_CAPACITY (-905) is returned, so the caller can grow its array and ask
 *  again; otherwise that many codes are read ("SYST:ERR?") into codes[0] onwards. A failure
 *  part way returns its status with the codes read before it written (they have left the
 *  queue) and @p count holding the count that was read. Capacity 0 with a null @p codes asks
 *  for the count alone. Simulated: the count is 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param capacity number of codes @p codes holds (0 or more; -220 when negative)
 *  @param[out] count receives the instrument's count (-220 when null)
 *  @param[out] codes receives the codes; null only with capacity 0 (-220 otherwise)
 *      @vqlength{capacity}
 *  @return the last code query's status (the count query's when the queue is empty);
 *      VQSCOPE_ERROR_CAPACITY (-905) when the queue holds more than @p capacity codes (only
 *      @p count written); -220 for a null @p count, a negative capacity or a null @p codes
 *      with capacity above 0 (nothing sent); else the first negative status */
VQSCOPE_API int vqscopeM_errors_sized(int handle, int capacity, int *count, int *codes);
/** Hands both values unchanged to the I/O library's error description and returns its result;
 *  the same for simulated and real handles (no model lookup).
 *  @param first first value for the I/O library, passed unchanged
 *  @param second second value for the I/O library, passed unchanged
 *  @return the I/O library's result, unchanged */
VQSCOPE_API int vqscopeM_error_description(int32_t first, int32_t second);

/** Operation-complete flag ("*OPC?"). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] flag receives the operation-complete flag
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_operation_complete(int handle, int *flag);
/** Waits until the instrument reports operation complete: queries "*OPC?" until the flag is
 *  non-zero (returns that status) or a query fails (returns its status). There is no time
 *  limit of its own; the I/O library's reply time-out ends a wait on a silent instrument.
 *  Simulated: asks once and returns 0 whatever the answer.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return the non-zero flag's reply status, or the negative status of a failed query; 0 when
 *      simulated */
VQSCOPE_API int vqscopeM_wait_operation_complete(int handle);

/** Self-test result ("*TST?"; 0: passed). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] result receives the self-test result (0: passed)
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_self_test(int handle, int *result);
/** Self-test report line for @p selector (see VQSCOPE_TEST_*, "SYST:TEST:REP? %s") into
 *  @p buffer (at least 256 bytes). Selector 2 first reads the input count: when that fails its
 *  negative status is returned and nothing is written; with two inputs or fewer the text
 *  "Invalid Log Selection" is written and 0 returned without further I/O. Simulated: "".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param selector test selector, a VQSCOPE_TEST_ value (any other value sends "BAS")
 *      @vqcodes{VQSCOPE_TEST}
 *  @param[out] buffer receives the text, NUL-terminated (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return the reply's status; 0 with two inputs or fewer for selector 2; a negative status on
 *      failure */
VQSCOPE_API int vqscopeM_test_report(int handle, int selector, char *buffer);
/** Self-test count for @p selector ("SYST:TEST:COUN? %s"); selector 2 as for
 *  vqscopeM_test_report, writing 0 with two inputs or fewer. Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param selector test selector, a VQSCOPE_TEST_ value (any other value sends "BAS")
 *      @vqcodes{VQSCOPE_TEST}
 *  @param[out] count receives the test count (0 with two inputs or fewer for selector 2)
 *  @return the reply's status; 0 with two inputs or fewer for selector 2; a negative status on
 *      failure */
VQSCOPE_API int vqscopeM_test_count(int handle, int selector, int *count);

/** Instrument temperature in degrees Celsius ("SYST:TEMP?"). Simulated: -273.0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the temperature in degrees Celsius
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_temperature(int handle, double *value);
/** Memory report ("SYST:MEM?"). Simulated: 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the memory report
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_memory(int handle, int *value);
/** Clears the instrument memory ("SYST:MEM:CLEAR"). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_memory_clear(int handle);

/** Saves the setup in memory location @p location ("*SAV %d"; not checked). Simulated:
 *  nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param location setup memory location, sent unchecked
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_save_state(int handle, int location);
/** Recalls the setup of memory location @p location ("*RCL %d"). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param location setup memory location, sent unchecked
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_recall_state(int handle, int location);
/** Operation 0 saves, 1 recalls (see VQSCOPE_SETUP_*); any other operation returns -220 and
 *  sends nothing. Simulated: nothing, 0 for any operation.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param operation VQSCOPE_SETUP_SAVE (0) or VQSCOPE_SETUP_RECALL (1) @vqcodes{VQSCOPE_SETUP}
 *  @param location setup memory location, sent unchecked
 *  @return the command's status; -220 for another operation (nothing sent); 0 when simulated */
VQSCOPE_API int vqscopeM_save_recall_state(int handle, int operation, int location);
/** Undoes the last setting change ("SYST:UNDO", raw bytes). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_undo(int handle);
/** System restore selector ("SYST:REST %hu"). Simulated: stored.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param value restore selector, sent unchanged
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_system_restore_query} */
VQSCOPE_API int vqscopeM_system_restore(int handle, uint16_t value);
/** System restore selector ("SYST:REST?"). Simulated: the stored value.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the restore selector
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_system_restore_query(int handle, uint16_t *value);

/** Identification LED on (non-zero) or off ("SYST:IDEN %d"). Simulated: stored.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param state non-zero: LED on, 0: off
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure
 *      @vqpair{vqscopeM_identification_led_query} */
VQSCOPE_API int vqscopeM_identification_led(int handle, int state);
/** Identification LED state ("SYST:IDEN?"). Simulated: the stored state.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] state receives the LED state read
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_identification_led_query(int handle, int *state);

/** Automatic setup ("SENS:AUT"). Simulated: the simulator's defaults are restored.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_auto_setup(int handle);
/** Automatic synchronisation ("TRAC:AUT:SYNC?"; its reply is read and discarded). Simulated:
 *  nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_auto_synch(int handle);
/** Automatic zoom window ("TRAC:AUT:ZOOM %lg,%lg"). Simulated: nothing, 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param first first value of the zoom window, sent as given
 *  @param second second value of the zoom window, sent as given
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) @vqpair{vqscopeM_auto_zoom_query} */
VQSCOPE_API int vqscopeM_auto_zoom(int handle, double first, double second);
/** Automatic zoom window ("TRAC:AUT:ZOOM?"). Simulated: 0, outputs unchanged.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] first receives the first value of the zoom window
 *  @param[out] second receives the second value of the zoom window
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_auto_zoom_query(int handle, double *first, double *second);

/** Reference oscillator frequency in hertz ("SENS:ROSC:FREQ?"). Simulated: 10e6.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] value receives the frequency in hertz (10e6 when simulated) @vqunit{Hz}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure (0 when
 *      simulated) */
VQSCOPE_API int vqscopeM_reference_oscillator_frequency(int handle, double *value);

#ifdef __cplusplus
}
#endif
#endif
