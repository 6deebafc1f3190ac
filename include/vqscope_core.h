/** @file
 * vqscope_core.h - opening and closing instruments, identity, name tables.
 * Part of the vqscope driver interface; include <vqscope.h>.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_CORE_H
#define VQSCOPE_CORE_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- opening, enumeration, close ---------------------------------------------------- */

/** Writes the model code of @p handle: VQSCOPE_MODEL_SIMULATED for a handle below 32 (read
 *  as unsigned), otherwise the I/O library's code (0 when no I/O library can be loaded).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] model receives the model code
 *  @return 0; -220 for a null @p model (nothing written) */
VQSCOPE_API int vqscopeM_model(int handle, uint32_t *model);

/** Opens an instrument.
 *  @param[in] resource  resource string; one containing "SIM" opens the simulated instrument.
 *  @param id_query  1: reject (and remove again) an instrument whose model code has a bit of
 *                   0xed000000 set; any other value: no check.
 *  @param reset     1: send "*RST;*CLS" after opening a hardware instrument.
 *  @param interface_type handed to the I/O library's add operation.
 *  @param[out] model     receives the model code.
 *  @param[out] handle    receives the instrument handle (0 on failure).
 *  @return 1 simulated instrument opened, 0 hardware instrument opened, -1 not opened
 *          (I/O library missing, add failed, or rejected by the identity check). @vqanswer */
VQSCOPE_API int vqscopeM_init(const char *resource, int id_query, int reset,
                              uint16_t interface_type, uint32_t *model, int *handle);

/** Opens an instrument, choosing interface type 514 when @p resource contains "VXI" and 2
 *  otherwise. Returns what vqscopeM_init returns.
 *  @param[in] resource resource string; one containing "SIM" opens the simulated instrument
 *  @param id_query 1: reject an instrument whose model code has a bit of 0xed000000 set; other
 *      values: no check
 *  @param reset 1: send "*RST;*CLS" after opening a hardware instrument; other values: no reset
 *  @param[out] handle receives the instrument handle (0 on failure)
 *  @return as vqscopeM_init: 1 simulated, 0 hardware, -1 not opened @vqanswer */
VQSCOPE_API int vqscopeM_initialize(const char *resource, int id_query, int reset, int *handle);

/** Finds the @p n-th oscilloscope card (n from 1) known to the I/O library. On success
 *  @p resource (at least 256 bytes) and @p interface_type hold that card. Returns 0 when
 *  found (or n is 0), -1 when fewer than n oscilloscope cards exist.
 *  @param[out] resource receives the card's resource string (at least 256 bytes) @vqlength{256}
 *  @param[out] interface_type receives the card's interface type
 *  @param n card number, counted from 1 (0 returns 0 at once, outputs untouched; a null output
 *      is -220 first)
 *  @return 0 when found or @p n is 0, -1 when fewer than @p n oscilloscope cards exist, -220 for
 *      a null output */
VQSCOPE_API int vqscopeM_card(char *resource, uint16_t *interface_type, int n);

/** Closes an instrument. Closing a simulated handle changes nothing and returns 0. A hardware
 *  handle is closed once the calls in progress on it (and other threads' session locks) are
 *  done; calls that start afterwards are refused by the I/O library.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 for a simulated handle, else the I/O library's status (-1 when no I/O library can be
 *      loaded) */
VQSCOPE_API int vqscopeM_close(int handle);

/** Returns the instrument to its default settings and clears its status ("*RST;*CLS").
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_reset(int handle);

/* ---- threads: session locks (extension) ---------------------------------------------- */

/** @name Session locks (extension)
 *  The driver is safe to call from several threads. Every function that talks to an instrument
 *  holds that handle's session lock from its first to its last I/O operation, aggregates
 *  included, so the commands, replies and block transfers of two calls never interleave. Calls
 *  on different hardware handles never wait for each other; every simulated handle shares one
 *  lock, since they share one simulated instrument. vqscopeM_close waits for the calls in
 *  progress on its handle; a call that starts after the close gets the I/O library's status for
 *  a handle that is not open, as before. The simulator's exported records (vqscopesim.h) and
 *  its vqscopesim_ functions are not guarded: read or call them only while holding a
 *  simulated handle's lock.
 *
 *  To group calls, lock the session around them. Locks nest: each vqscopeM_lock_session of a
 *  thread needs one vqscopeM_unlock_session. A read-modify-write across two calls:
 *  @code
 *  int locked = 0;
 *  if (vqscopeM_lock_session(handle, &locked) < 0) return;
 *  double level;
 *  if (vqscopeM_single_trigger_level_query(handle, 10, &level) >= 0)
 *      vqscopeM_single_trigger_level(handle, 10, level + 0.1);   // no other thread in between
 *  vqscopeM_unlock_session(handle, &locked);
 *  @endcode
 *
 *  After fork() the child starts with no lock held and knows no hardware handle: the handles
 *  the parent opened belong to the parent and must not be used in the child. The child may open
 *  instruments of its own and call anything on them; a simulated instrument must be opened
 *  again in the child (vqscopeM_initialize resets it), since a parent thread may have been
 *  changing it at the moment of the fork.
 *  @{ */

/** Extension: takes the session lock of @p handle for the calling thread, waiting while
 *  another thread holds it or is in a call on it. A thread may take a lock it holds again.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[in,out] caller_has_lock null, or a flag of the caller's: when it is non-zero nothing is done;
 *      otherwise it is set to 1 once the lock is taken (so a function can lock once and unlock
 *      once whatever its callers hold) @vqnull
 *  @return 0, or -1 for a hardware handle that is not open */
VQSCOPE_API int vqscopeM_lock_session(int handle, int *caller_has_lock);

/** Extension: gives back one hold of @p handle's session lock taken by vqscopeM_lock_session
 *  on the calling thread. Closing a handle gives back every hold of the closing thread.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[in,out] caller_has_lock null, or the flag given to vqscopeM_lock_session: when it is zero
 *      nothing is done; otherwise it is set to 0 once the lock is given back @vqnull
 *  @return 0; VQSCOPE_ERROR_NOT_LOCKED (-904) when the calling thread does not hold the lock;
 *      -1 for a hardware handle that is not open */
VQSCOPE_API int vqscopeM_unlock_session(int handle, int *caller_has_lock);

/** @} */

/* ---- identity and capabilities ------------------------------------------------------ */

/** Identification string ("*IDN?") into @p buffer (at least 256 bytes).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] buffer receives the text, NUL-terminated (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_idn(int handle, char *buffer);
/** Chassis family as an integer whose bytes spell "PCI", "PXI", "VXI", "LXI" or "LAN";
 *  left unchanged when the identification names none of them.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] chassis receives one of the VQSCOPE_CHASSIS_ values (unchanged when none matches)
 *      @vqcodes{VQSCOPE_CHASSIS}
 *  @return 0, or the negative status of the identification query */
VQSCOPE_API int vqscopeM_chassis_type(int handle, int *chassis);
/** Number of input channels, then the calc and reference channel counts (both 4).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] inputs receives the number of input channels
 *  @param[out] second receives the number of calc channels (4)
 *  @param[out] third receives the number of reference channels (4)
 *  @return the identification query's status (a negative one leaves the outputs untouched) */
VQSCOPE_API int vqscopeM_num_of_chan(int handle, int *inputs, int *second, int *third);
/** Writes the driver revision "Rev3.0 (Build 0)" into @p buffer; the handle is not used.
 *  @param handle not used; any value
 *  @param[out] buffer receives "Rev3.0 (Build 0)" (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return 0; -220 for a null @p buffer (nothing written) */
VQSCOPE_API int vqscopeM_driver_rev(int handle, char *buffer);
/** Configuration report ("PROG:CONF?"): eight values (six on model 0x12000101). A simulated
 *  instrument leaves the array untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] config receives eight values (six on model 0x12000101) @vqlength{8}
 *  @return 0 on a simulated instrument; otherwise 0 or a positive I/O status, a negative I/O status
 *      on failure */
VQSCOPE_API int vqscopeM_config(int handle, uint32_t config[8]);
/** vqscopeM_idn, vqscopeM_driver_rev and vqscopeM_config in that order; stops at the first
 *  failure.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param[out] idn receives the identification (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @param[out] driver_rev receives the driver revision (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @param[out] config receives the configuration report as vqscopeM_config @vqlength{8}
 *  @return the status of vqscopeM_config, or the first negative status */
VQSCOPE_API int vqscopeM_versions(int handle, char *idn, char *driver_rev, uint32_t config[8]);
/** Identification of the accessory on the input of @p channel (0-11, taken mod 4) into
 *  @p buffer (at least 256 bytes); a simulated instrument writes "".
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11, taken mod 4 (input 1-4)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] buffer receives the text, NUL-terminated (at least VQSCOPE_TEXT_SIZE bytes)
 *      @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return 0 or a positive I/O status on success, a negative I/O status on failure */
VQSCOPE_API int vqscopeM_accessory_id(int handle, int channel, char *buffer);

/* Chassis values of vqscopeM_chassis_type. */
#define VQSCOPE_CHASSIS_PCI 0x494350 /**< "PCI" */
#define VQSCOPE_CHASSIS_PXI 0x495850 /**< "PXI" */
#define VQSCOPE_CHASSIS_VXI 0x495856 /**< "VXI" */
#define VQSCOPE_CHASSIS_LXI 0x49584C /**< "LXI" */
#define VQSCOPE_CHASSIS_LAN 0x4E414C /**< "LAN" */

/* ---- named codes (extension) ----------------------------------------------------------
 * The codes of the channel, trigger source and measurement tables below, by name: each
 * constant is the code the conversions give for the keyword in its comment. */

/* Channel indexes 0-11 of every channel argument. */
#define VQSCOPE_CHANNEL_INP1    0 /**< "INP1" */
#define VQSCOPE_CHANNEL_INP2    1 /**< "INP2" */
#define VQSCOPE_CHANNEL_INP3    2 /**< "INP3" */
#define VQSCOPE_CHANNEL_INP4    3 /**< "INP4" */
#define VQSCOPE_CHANNEL_CALC1   4 /**< "CALC1" */
#define VQSCOPE_CHANNEL_CALC2   5 /**< "CALC2" */
#define VQSCOPE_CHANNEL_CALC3   6 /**< "CALC3" */
#define VQSCOPE_CHANNEL_CALC4   7 /**< "CALC4" */
#define VQSCOPE_CHANNEL_REF1    8 /**< "REF1" */
#define VQSCOPE_CHANNEL_REF2    9 /**< "REF2" */
#define VQSCOPE_CHANNEL_REF3   10 /**< "REF3" */
#define VQSCOPE_CHANNEL_REF4   11 /**< "REF4" */

/* Trigger and arm source codes 0-18 (the source arguments of the trigger, arm and fiducial
 * functions). */
#define VQSCOPE_TRIGGER_SOURCE_TTLT0  0 /**< "TTLT0" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT1  1 /**< "TTLT1" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT2  2 /**< "TTLT2" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT3  3 /**< "TTLT3" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT4  4 /**< "TTLT4" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT5  5 /**< "TTLT5" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT6  6 /**< "TTLT6" */
#define VQSCOPE_TRIGGER_SOURCE_TTLT7  7 /**< "TTLT7" */
#define VQSCOPE_TRIGGER_SOURCE_ECLT0  8 /**< "ECLT0" */
#define VQSCOPE_TRIGGER_SOURCE_ECLT1  9 /**< "ECLT1" */
#define VQSCOPE_TRIGGER_SOURCE_INP1  10 /**< "INP1" */
#define VQSCOPE_TRIGGER_SOURCE_INP2  11 /**< "INP2" */
#define VQSCOPE_TRIGGER_SOURCE_INP3  12 /**< "INP3" */
#define VQSCOPE_TRIGGER_SOURCE_INP4  13 /**< "INP4" */
#define VQSCOPE_TRIGGER_SOURCE_EXT   14 /**< "EXT" */
#define VQSCOPE_TRIGGER_SOURCE_STAR  15 /**< "STAR" */
#define VQSCOPE_TRIGGER_SOURCE_MAN   16 /**< "MAN" */
#define VQSCOPE_TRIGGER_SOURCE_PATT  17 /**< "PATT" */
#define VQSCOPE_TRIGGER_SOURCE_IMM   18 /**< "IMM" */

/* Trigger output (and trigger line) codes 0-9 (extension: names of the table's codes). */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT0 0 /**< "TTLT0" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT1 1 /**< "TTLT1" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT2 2 /**< "TTLT2" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT3 3 /**< "TTLT3" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT4 4 /**< "TTLT4" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT5 5 /**< "TTLT5" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT6 6 /**< "TTLT6" */
#define VQSCOPE_TRIGGER_OUTPUT_TTLT7 7 /**< "TTLT7" */
#define VQSCOPE_TRIGGER_OUTPUT_ECLT0 8 /**< "ECLT0" */
#define VQSCOPE_TRIGGER_OUTPUT_ECLT1 9 /**< "ECLT1" */

/* Output source codes 0-11 (extension: names of the table's codes; 8 is also
 * VQSCOPE_OUTPUT_SOURCE_PULSE in vqscope_status.h). */
#define VQSCOPE_OUTPUT_SOURCE_ARM  0  /**< "ARM" */
#define VQSCOPE_OUTPUT_SOURCE_TRIG 1  /**< "TRIG" */
#define VQSCOPE_OUTPUT_SOURCE_ATR  2  /**< "ATR" */
#define VQSCOPE_OUTPUT_SOURCE_BTR  3  /**< "BTR" */
#define VQSCOPE_OUTPUT_SOURCE_CAPT 4  /**< "CAPT" */
#define VQSCOPE_OUTPUT_SOURCE_OPC  5  /**< "OPC" */
#define VQSCOPE_OUTPUT_SOURCE_MSS  6  /**< "MSS" */
#define VQSCOPE_OUTPUT_SOURCE_CONS 7  /**< "CONS" */
#define VQSCOPE_OUTPUT_SOURCE_PULS 8  /**< "PULS" (also VQSCOPE_OUTPUT_SOURCE_PULSE) */
#define VQSCOPE_OUTPUT_SOURCE_REF  9  /**< "REF" */
#define VQSCOPE_OUTPUT_SOURCE_LIM  10 /**< "LIM" */
#define VQSCOPE_OUTPUT_SOURCE_PCOM 11 /**< "PCOM" */

/* Measurement codes 0-39; 40 ("MASK") is VQSCOPE_MEASUREMENT_MASK in vqscope_calc.h. */
#define VQSCOPE_MEASUREMENT_NONE   0 /**< "NONE" */
#define VQSCOPE_MEASUREMENT_AC     1 /**< "AC" */
#define VQSCOPE_MEASUREMENT_AMPL   2 /**< "AMPL" */
#define VQSCOPE_MEASUREMENT_AVER   3 /**< "AVER" */
#define VQSCOPE_MEASUREMENT_CAV    4 /**< "CAV" */
#define VQSCOPE_MEASUREMENT_CFR    5 /**< "CFR" */
#define VQSCOPE_MEASUREMENT_CPER   6 /**< "CPER" */
#define VQSCOPE_MEASUREMENT_CRMS   7 /**< "CRMS" */
#define VQSCOPE_MEASUREMENT_DC     8 /**< "DC" */
#define VQSCOPE_MEASUREMENT_ENOB   9 /**< "ENOB" */
#define VQSCOPE_MEASUREMENT_FEDG  10 /**< "FEDG" */
#define VQSCOPE_MEASUREMENT_FOV   11 /**< "FOV" */
#define VQSCOPE_MEASUREMENT_FPR   12 /**< "FPR" */
#define VQSCOPE_MEASUREMENT_FREQ  13 /**< "FREQ" */
#define VQSCOPE_MEASUREMENT_FTCR  14 /**< "FTCR" */
#define VQSCOPE_MEASUREMENT_FTIM  15 /**< "FTIM" */
#define VQSCOPE_MEASUREMENT_HIGH  16 /**< "HIGH" */
#define VQSCOPE_MEASUREMENT_LOW   17 /**< "LOW" */
#define VQSCOPE_MEASUREMENT_MAX   18 /**< "MAX" */
#define VQSCOPE_MEASUREMENT_MIN   19 /**< "MIN" */
#define VQSCOPE_MEASUREMENT_MID   20 /**< "MID" */
#define VQSCOPE_MEASUREMENT_NDUT  21 /**< "NDUT" */
#define VQSCOPE_MEASUREMENT_NWID  22 /**< "NWID" */
#define VQSCOPE_MEASUREMENT_PDUT  23 /**< "PDUT" */
#define VQSCOPE_MEASUREMENT_PER   24 /**< "PER" */
#define VQSCOPE_MEASUREMENT_PHAS  25 /**< "PHAS" */
#define VQSCOPE_MEASUREMENT_PTP   26 /**< "PTP" */
#define VQSCOPE_MEASUREMENT_PWID  27 /**< "PWID" */
#define VQSCOPE_MEASUREMENT_REDG  28 /**< "REDG" */
#define VQSCOPE_MEASUREMENT_ROV   29 /**< "ROV" */
#define VQSCOPE_MEASUREMENT_RPR   30 /**< "RPR" */
#define VQSCOPE_MEASUREMENT_RTCR  31 /**< "RTCR" */
#define VQSCOPE_MEASUREMENT_RTIM  32 /**< "RTIM" */
#define VQSCOPE_MEASUREMENT_SDEV  33 /**< "SDEV" */
#define VQSCOPE_MEASUREMENT_SFDR  34 /**< "SFDR" */
#define VQSCOPE_MEASUREMENT_SNDR  35 /**< "SNDR" */
#define VQSCOPE_MEASUREMENT_SNR   36 /**< "SNR" */
#define VQSCOPE_MEASUREMENT_THD   37 /**< "THD" */
#define VQSCOPE_MEASUREMENT_TMAX  38 /**< "TMAX" */
#define VQSCOPE_MEASUREMENT_TMIN  39 /**< "TMIN" */

/* ---- name tables ---------------------------------------------------------------------
 * Code to keyword: writes the keyword (at most 5 characters plus NUL) and returns 0, or
 * returns -220 for a code outside the table, writing nothing. Keyword to code: exact,
 * case-sensitive match; writes the code and returns 0, or returns -902, writing nothing. */

/** Channels 0-11 (VQSCOPE_CHANNEL_ constants): "INP1".."INP4", "CALC1".."CALC4",
 *  "REF1".."REF4".
 *  @param code channel index 0-11 @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] keyword receives the keyword, NUL-terminated (at least 6 bytes; unchanged on -220)
 *      @vqlength{6}
 *  @return 0, or -220 for a code outside the table (nothing written) */
VQSCOPE_API int vqscopeM_channel_int_to_string(int code, char *keyword);
/** Channel keyword "INP1".."REF4" to its index 0-11.
 *  @param[in] keyword the keyword, NUL-terminated (read only)
 *  @param[out] code receives the code of the keyword (unchanged on -902) @vqcodes{VQSCOPE_CHANNEL}
 *  @return 0, or -902 when the keyword matches no entry (nothing written) */
VQSCOPE_API int vqscopeM_channel_string_to_int(const char *keyword, int *code);
/** Trigger sources 0-18 (VQSCOPE_TRIGGER_SOURCE_ constants): "TTLT0".."TTLT7", "ECLT0",
 *  "ECLT1", "INP1".."INP4", "EXT", "STAR", "MAN", "PATT", "IMM".
 *  @param code trigger source code 0-18 @vqcodes{VQSCOPE_TRIGGER_SOURCE} @vqrange{0,18}
 *  @param[out] keyword receives the keyword, NUL-terminated (at least 6 bytes; unchanged on -220)
 *      @vqlength{6}
 *  @return 0, or -220 for a code outside the table (nothing written) */
VQSCOPE_API int vqscopeM_trigger_source_int_to_string(int code, char *keyword);
/** Trigger source keyword to its code 0-18.
 *  @param[in] keyword the keyword, NUL-terminated (read only)
 *  @param[out] code receives the code of the keyword (unchanged on -902)
 *      @vqcodes{VQSCOPE_TRIGGER_SOURCE}
 *  @return 0, or -902 when the keyword matches no entry (nothing written) */
VQSCOPE_API int vqscopeM_trigger_source_string_to_int(const char *keyword, int *code);
/** Trigger outputs 0-9: "TTLT0".."TTLT7", "ECLT0", "ECLT1".
 *  @param code trigger output code 0-9 @vqcodes{VQSCOPE_TRIGGER_OUTPUT} @vqrange{0,9}
 *  @param[out] keyword receives the keyword, NUL-terminated (at least 6 bytes; unchanged on -220)
 *      @vqlength{6}
 *  @return 0, or -220 for a code outside the table (nothing written) */
VQSCOPE_API int vqscopeM_trigger_output_int_to_string(int code, char *keyword);
/** Trigger output keyword to its code 0-9.
 *  @param[in] keyword the keyword, NUL-terminated (read only)
 *  @param[out] code receives the code of the keyword (unchanged on -902)
 *      @vqcodes{VQSCOPE_TRIGGER_OUTPUT}
 *  @return 0, or -902 when the keyword matches no entry (nothing written) */
VQSCOPE_API int vqscopeM_trigger_output_string_to_int(const char *keyword, int *code);
/** Output sources 0-11: "ARM", "TRIG", "ATR", "BTR", "CAPT", "OPC", "MSS", "CONS", "PULS",
 *  "REF", "LIM", "PCOM".
 *  @param code output source code 0-11 @vqcodes{VQSCOPE_OUTPUT_SOURCE} @vqrange{0,11}
 *  @param[out] keyword receives the keyword, NUL-terminated (at least 6 bytes; unchanged on -220)
 *      @vqlength{6}
 *  @return 0, or -220 for a code outside the table (nothing written) */
VQSCOPE_API int vqscopeM_output_source_int_to_string(int code, char *keyword);
/** Output source keyword to its code 0-11.
 *  @param[in] keyword the keyword, NUL-terminated (read only)
 *  @param[out] code receives the code of the keyword (unchanged on -902)
 *      @vqcodes{VQSCOPE_OUTPUT_SOURCE}
 *  @return 0, or -902 when the keyword matches no entry (nothing written) */
VQSCOPE_API int vqscopeM_output_source_string_to_int(const char *keyword, int *code);
/** Measurements 0-40 (VQSCOPE_MEASUREMENT_ constants):
 *  0 "NONE", 1 "AC", 2 "AMPL", 3 "AVER", 4 "CAV", 5 "CFR", 6 "CPER", 7 "CRMS", 8 "DC",
 *  9 "ENOB", 10 "FEDG", 11 "FOV", 12 "FPR", 13 "FREQ", 14 "FTCR", 15 "FTIM", 16 "HIGH",
 *  17 "LOW", 18 "MAX", 19 "MIN", 20 "MID", 21 "NDUT", 22 "NWID", 23 "PDUT", 24 "PER",
 *  25 "PHAS", 26 "PTP", 27 "PWID", 28 "REDG", 29 "ROV", 30 "RPR", 31 "RTCR", 32 "RTIM",
 *  33 "SDEV", 34 "SFDR", 35 "SNDR", 36 "SNR", 37 "THD", 38 "TMAX", 39 "TMIN", 40 "MASK".
 *  @param code measurement code 0-40 @vqcodes{VQSCOPE_MEASUREMENT} @vqrange{0,40}
 *  @param[out] keyword receives the keyword, NUL-terminated (at least 6 bytes; unchanged on -220)
 *      @vqlength{6}
 *  @return 0, or -220 for a code outside the table (nothing written) */
VQSCOPE_API int vqscopeM_measurement_int_to_string(int code, char *keyword);
/** Measurement keyword to its code 0-40.
 *  @param[in] keyword the keyword, NUL-terminated (read only)
 *  @param[out] code receives the code of the keyword (unchanged on -902)
 *      @vqcodes{VQSCOPE_MEASUREMENT}
 *  @return 0, or -902 when the keyword matches no entry (nothing written) */
VQSCOPE_API int vqscopeM_measurement_string_to_int(const char *keyword, int *code);

/** Input number 1-4 of a channel index: (index mod 4) + 1 for 0-11, 1 otherwise.
 *  @param channel channel index (any value) @vqcodes{VQSCOPE_CHANNEL}
 *  @param[out] input receives the input number 1-4
 *  @return 0; -220 for a null @p input (nothing written) */
VQSCOPE_API int vqscopeM_channel_int(int channel, int *input);

/** 1 when @p b lies within one thousandth of the decade of @p a (the power of ten at or
 *  below |a|), else 0. a = 0 matches only b = 0; an infinite or NaN argument gives 0.
 *  @param a reference value
 *  @param b value compared with @p a
 *  @return 1 on a match, else 0 @vqanswer */
VQSCOPE_API int vqscopeM_float_match(double a, double b);

/* ---- status texts (extension) --------------------------------------------------------- */

/** Text of a status code (extension): the driver's own codes (0, 1, -1, -220, -902 ... -905)
 *  by their meaning, any other negative code named as the I/O library's. Writes at most
 *  @p size bytes, always terminated, cutting a longer text. Needs no handle and sends nothing.
 *  @param status a status any function returned
 *  @param[out] buffer receives the text @vqlength{size}
 *  @param size room in @p buffer in bytes, at least 1
 *  @return 0; -220 for a null @p buffer or a @p size below 1 (nothing written) */
VQSCOPE_API int vqscopeM_status_text(int status, char *buffer, int size);

#ifdef __cplusplus
}
#endif
#endif
