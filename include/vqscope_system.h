/* vqscope_system.h - housekeeping of the instrument as a whole: device clear, error queue,
 * operation complete, self test, temperature and memory, setups, undo and restore, the
 * identification LED, automatic setup, synchronisation and zoom, reference frequency.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * Unless a comment says otherwise, every function returns 0 or a positive value on success and
 * passes every negative status of the I/O library up unchanged; outputs are written only on
 * success. "Simulated:" says what a simulated instrument does. */
#ifndef VQSCOPE_SYSTEM_H
#define VQSCOPE_SYSTEM_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test selectors of vqscopeM_test_report and vqscopeM_test_count. */
#define VQSCOPE_TEST_BASIC 0 /* "BAS" (also sent for every value other than 1 and 2) */
#define VQSCOPE_TEST_SUBMODULE1 1 /* "SUBM1" */
#define VQSCOPE_TEST_SUBMODULE2 2 /* "SUBM2": instruments with more than two inputs only */

/* Operations of vqscopeM_save_recall_state. */
#define VQSCOPE_SETUP_SAVE 0
#define VQSCOPE_SETUP_RECALL 1

/** Device clear through the I/O library. Simulated: nothing, 0. */
VQSCOPE_API int vqscopeM_device_clear(int handle);

/** Next code of the instrument's error queue ("SYST:ERR?"; only the number is read, 0 when
 *  the queue is empty). Simulated: 0. */
VQSCOPE_API int vqscopeM_error_next(int handle, int *code);
/** Number of entries in the error queue ("SYST:ERR:COUN?"). Simulated: 0. */
VQSCOPE_API int vqscopeM_error_count(int handle, int *count);
/** Error report line ("SYST:ERR:REP?") into @p buffer (at least 256 bytes). Simulated: "". */
VQSCOPE_API int vqscopeM_error_report(int handle, char *buffer);
/** Reads the error count into @p count, then that many codes into @p codes, which must have
 *  room for as many codes as the instrument counts. The count is read again from @p count
 *  before each step. Stops at the first failure; otherwise returns the last call's status
 *  (the count query's when the count is 0 or negative). */
VQSCOPE_API int vqscopeM_errors(int handle, int *count, int *codes);
/** Hands both values unchanged to the I/O library's error description and returns its result;
 *  the same for simulated and real handles (no model lookup). */
VQSCOPE_API int vqscopeM_error_description(int32_t first, int32_t second);

/** Operation-complete flag ("*OPC?"). Simulated: 0. */
VQSCOPE_API int vqscopeM_operation_complete(int handle, int *flag);
/** Waits until the instrument reports operation complete: queries "*OPC?" until the flag is
 *  non-zero (returns that status) or a query fails (returns its status). There is no time
 *  limit of its own; the I/O library's reply time-out ends a wait on a silent instrument.
 *  Simulated: asks once and returns 0 whatever the answer. */
VQSCOPE_API int vqscopeM_wait_operation_complete(int handle);

/** Self-test result ("*TST?"; 0: passed). Simulated: 0. */
VQSCOPE_API int vqscopeM_self_test(int handle, int *result);
/** Self-test report line for @p selector (see VQSCOPE_TEST_*, "SYST:TEST:REP? %s") into
 *  @p buffer (at least 256 bytes). Selector 2 first reads the input count: when that fails its
 *  negative status is returned and nothing is written; with two inputs or fewer the text
 *  "Invalid Log Selection" is written and 0 returned without further I/O. Simulated: "". */
VQSCOPE_API int vqscopeM_test_report(int handle, int selector, char *buffer);
/** Self-test count for @p selector ("SYST:TEST:COUN? %s"); selector 2 as for
 *  vqscopeM_test_report, writing 0 with two inputs or fewer. Simulated: 0. */
VQSCOPE_API int vqscopeM_test_count(int handle, int selector, int *count);

/** Instrument temperature in degrees Celsius ("SYST:TEMP?"). Simulated: -273.0. */
VQSCOPE_API int vqscopeM_temperature(int handle, double *value);
/** Memory report ("SYST:MEM?"). Simulated: 0. */
VQSCOPE_API int vqscopeM_memory(int handle, int *value);
/** Clears the instrument memory ("SYST:MEM:CLEAR"). Simulated: nothing, 0. */
VQSCOPE_API int vqscopeM_memory_clear(int handle);

/** Saves the setup in memory location @p location ("*SAV %d"; not checked). Simulated:
 *  nothing, 0. */
VQSCOPE_API int vqscopeM_save_state(int handle, int location);
/** Recalls the setup of memory location @p location ("*RCL %d"). Simulated: nothing, 0. */
VQSCOPE_API int vqscopeM_recall_state(int handle, int location);
/** Operation 0 saves, 1 recalls (see VQSCOPE_SETUP_*); any other operation returns -220 and
 *  sends nothing. Simulated: nothing, 0 for any operation. */
VQSCOPE_API int vqscopeM_save_recall_state(int handle, int operation, int location);
/** Undoes the last setting change ("SYST:UNDO", raw bytes). Simulated: nothing, 0. */
VQSCOPE_API int vqscopeM_undo(int handle);
/** System restore selector ("SYST:REST %hu"). Simulated: stored. */
VQSCOPE_API int vqscopeM_system_restore(int handle, uint16_t value);
/** System restore selector ("SYST:REST?"). Simulated: the stored value. */
VQSCOPE_API int vqscopeM_system_restore_query(int handle, uint16_t *value);

/** Identification LED on (non-zero) or off ("SYST:IDEN %d"). Simulated: stored. */
VQSCOPE_API int vqscopeM_identification_led(int handle, int state);
/** Identification LED state ("SYST:IDEN?"). Simulated: the stored state. */
VQSCOPE_API int vqscopeM_identification_led_query(int handle, int *state);

/** Automatic setup ("SENS:AUT"). Simulated: the simulator's defaults are restored. */
VQSCOPE_API int vqscopeM_auto_setup(int handle);
/** Automatic synchronisation ("TRAC:AUT:SYNC?"; its reply is read and discarded). Simulated:
 *  nothing, 0. */
VQSCOPE_API int vqscopeM_auto_synch(int handle);
/** Automatic zoom window ("TRAC:AUT:ZOOM %lg,%lg"). Simulated: nothing, 0. */
VQSCOPE_API int vqscopeM_auto_zoom(int handle, double first, double second);
/** Automatic zoom window ("TRAC:AUT:ZOOM?"). Simulated: 0, outputs unchanged. */
VQSCOPE_API int vqscopeM_auto_zoom_query(int handle, double *first, double *second);

/** Reference oscillator frequency in hertz ("SENS:ROSC:FREQ?"). Simulated: 10e6. */
VQSCOPE_API int vqscopeM_reference_oscillator_frequency(int handle, double *value);

#ifdef __cplusplus
}
#endif
#endif
