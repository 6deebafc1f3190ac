/** @file
 * vqscope_waveform.h - waveforms as volts, the code-to-volt conversion, raw record transfer in
 * both directions, waveform load and reference store. Part of the vqscope driver interface;
 * include <vqscope.h>.
 *
 * Data type codes (argument `type`): 0 signed 8-bit codes, 1 signed 16-bit codes, 2 signed
 * 32-bit codes, 3 32-bit floating point volts, 4 64-bit floating point volts (1, 2, 4, 4 and
 * 8 bytes per point). A raw record is `points` samples of one type, packed, first point first,
 * in host byte order. A type above 4 returns -220 on hardware; a simulated instrument accepts
 * any type (an unknown one counts as 64-bit floating point).
 *
 * Channel indexes are 0-11 (0-3 "INP1".."INP4", 4-7 "CALC1".."CALC4", 8-11 "REF1".."REF4").
 *
 * Every function returns the status code: 0 or a positive value from the I/O library on
 * success, a negative value from the I/O library unchanged, or one of the library's own codes
 * named below. A simulated instrument (handle below 32) answers from memory: its twin refuses
 * a channel index outside 0-11 with 1 and touches nothing (record upload and reference store
 * check their channels first and return -220, as on hardware).
 *
 * Records of 1M points or more are converted, copied and given their time axis by a pool of
 * worker threads sized by the environment variable VQSCOPE_THREADS (1-256, read when the pool
 * starts on first use; 1 = the calling thread only; default: the CPUs available, at most 8).
 * Results are the same bit for bit whatever the setting.
 *
 * A null output pointer is refused with -220 before any I/O, except where a parameter says
 * null is allowed. */
#ifndef VQSCOPE_WAVEFORM_H
#define VQSCOPE_WAVEFORM_H

#include "vqscope_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Data type codes (extension: the names of the codes above). */
#define VQSCOPE_DATA_TYPE_INT8 0   /**< signed 8-bit codes, 1 byte a point */
#define VQSCOPE_DATA_TYPE_INT16 1  /**< signed 16-bit codes, 2 bytes a point */
#define VQSCOPE_DATA_TYPE_INT32 2  /**< signed 32-bit codes, 4 bytes a point */
#define VQSCOPE_DATA_TYPE_REAL32 3 /**< 32-bit floating point volts, 4 bytes a point */
#define VQSCOPE_DATA_TYPE_REAL64 4 /**< 64-bit floating point volts, 8 bytes a point */

/** Reads the record of @p channel as volts, and optionally its time axis in seconds.
 *  @p volts and @p times must each hold as many doubles as the channel's preamble reports
 *  points (vqscopeM_read_waveform_preamble) at the time of the read; either may be null and
 *  is then not written. vqscopeM_read_waveform_sized is bounded by the caller's arrays.
 *  times[i] = i * x_increment + x_origin on hardware; a simulated instrument gives
 *  0, x_increment, 2 * x_increment, ... (a running sum from 0).
 *  Hardware: selects the transfer format of @p type, reads the preamble, moves the record
 *  with vqscopeM_download_record into a temporary raw record and converts it with
 *  vqscopeM_convert_code_to_volt. Returns the status of the last block read; -220 for a type
 *  above 4 or a channel outside 0-11 (nothing sent); -903 when the raw record cannot be
 *  allocated (nothing further sent). On failure the arrays are left untouched.
 *  Simulated: returns -1 when the channel holds no waveform (nothing written).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise on hardware, 1 from the simulator)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] volts receives the volts, one per point; null: not written
 *      @vqlength{record} @vqnull @vqunit{V}
 *  @param[out] times receives the time of each point in seconds; null: not written
 *      @vqlength{record} @vqnull @vqunit{s}
 *  @param type data type code 0-4 (-220 above 4 on hardware; the simulator accepts any)
 *      @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @return the last block read's status; -220, -903 or a negative I/O status on failure; simulated:
 *      0, 1 for a channel outside 0-11, -1 when the channel holds no waveform */
VQSCOPE_API int vqscopeM_read_waveform(int handle, int channel, double *volts, double *times,
                                       uint32_t type);

/** Extension: vqscopeM_read_waveform bounded by the caller's arrays; prefer it, since the
 *  record may grow between the caller's preamble query and the read (another program, a new
 *  acquisition) and vqscopeM_read_waveform writes as many points as the record has then.
 *  Reads the record's length as vqscopeM_read_waveform does (on hardware: the format, then
 *  the preamble, read once) and writes it to @p points. When it exceeds @p capacity nothing
 *  more is sent and nothing is written to @p volts or @p times: VQSCOPE_ERROR_CAPACITY
 *  (-905) is returned, so the caller can grow its arrays to @p points and ask again.
 *  Otherwise the record is read and converted as by vqscopeM_read_waveform, into the first
 *  @p points elements; the temporary raw record is never longer than @p capacity points.
 *  Capacity 0 with null arrays asks for the length alone. Simulated: the simulator's 1 for
 *  a channel outside 0-11 and -1 for a channel that holds no waveform come first, with
 *  @p points untouched.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise on hardware, 1 from the simulator)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[out] volts room for @p capacity volts; null: not written
 *      @vqlength{capacity} @vqnull @vqunit{V}
 *  @param[out] times room for @p capacity times in seconds; null: not written
 *      @vqlength{capacity} @vqnull @vqunit{s}
 *  @param type data type code 0-4 (-220 above 4 on hardware; the simulator accepts any)
 *      @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @param capacity number of points @p volts and @p times each hold
 *  @param[out] points receives the record's length in points (-220 when null, nothing sent)
 *  @return the last block read's status; VQSCOPE_ERROR_CAPACITY (-905) when the record holds
 *      more than @p capacity points (only @p points written); -220, -903 or a negative I/O
 *      status on failure; simulated: 0, 1 for a channel outside 0-11, -1 when the channel holds
 *      no waveform */
VQSCOPE_API int vqscopeM_read_waveform_sized(int handle, int channel, double *volts,
                                             double *times, uint32_t type, uint32_t capacity,
                                             uint32_t *points);

/** Converts @p points raw samples of @p type at @p raw into volts. Integer codes c become
 *  y_origin + y_increment * c; floating point samples are copied as they are. For a record
 *  whose @p kind has the low byte 16 on a hardware instrument of revision above 6 the codes are
 *  scaled by the display format of @p channel (magnitude: y_increment * (c + 2^(bits-1));
 *  log magnitude: 20 log10(y_increment) + c * 20 log10(2^32) / 2^bits; phase: plain; real,
 *  imaginary and others: y_increment * c). When the revision or display format cannot be read,
 *  or the handle is simulated, the plain scaling is used. @p attribute, @p x_increment and
 *  @p x_origin are not used. @p volts may begin at the address of @p raw (in-place
 *  conversion; it must then hold @p points doubles); otherwise the two must not overlap.
 *  A null @p volts or zero @p points writes nothing. Returns 0, or -220 for a type above 4.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize (revision and display
 *      format are read from it)
 *  @param channel channel index 0-11 whose display format scales a kind with low byte 16
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[in] raw @p points raw samples of @p type @vqlength{points}
 *  @param type data type code 0-4 (-220 above 4) @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @param kind record kind from the preamble (low byte 16: scaled by the display format)
 *  @param attribute not used
 *  @param points number of samples to convert
 *  @param y_increment volts per code @vqunit{V}
 *  @param y_origin volts of code 0 @vqunit{V}
 *  @param x_increment not used
 *  @param x_origin not used
 *  @param[out] volts receives @p points volts (may begin at @p raw); null: nothing written
 *      @vqlength{points} @vqnull @vqunit{V}
 *  @return 0, or -220 for a type above 4 */
VQSCOPE_API int vqscopeM_convert_code_to_volt(int handle, int channel, const void *raw,
                                              uint32_t type, int kind, int attribute,
                                              uint32_t points, double y_increment,
                                              double y_origin, double x_increment,
                                              double x_origin, double *volts);

/** Reads @p count raw samples of @p type of @p channel's record into @p buffer (at least
 *  @p count times the bytes per point), requesting the time window [@p start, @p stop] in
 *  chunks that the I/O library's download buffer holds ("TRAC:LOAD:<channel>? start,stop,n",
 *  each chunk read with block transfers from the address the instrument replies). Never reads
 *  past @p count. Returns the status of the last block read, or of the format selection when
 *  @p count is 0; -220 for a channel outside 0-11, a type above 4, or I/O buffers smaller
 *  than one point (nothing sent). A failed transfer leaves the points already read in place.
 *  Simulated: fills @p buffer from the stored waveform encoded with the channel's preamble
 *  (0 outside the record), so that the conversion gives back the stored volts; returns 0.
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise on hardware, 1 from the simulator)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param count number of samples to read
 *  @param start start of the time window in seconds @vqunit{s}
 *  @param stop end of the time window in seconds (the simulator ignores it) @vqunit{s}
 *  @param[out] buffer receives @p count samples (at least @p count times the bytes per point);
 *      never null, not even for a @p count of 0 (-220, nothing sent) @vqlength{count}
 *  @param type data type code 0-4 (-220 above 4 on hardware; the simulator accepts any)
 *      @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @return the last block read's status (the format selection's when @p count is 0); -220 or a
 *      negative I/O status on failure; simulated: 0, or 1 for a channel outside 0-11 */
VQSCOPE_API int vqscopeM_download_record(int handle, int channel, uint32_t count, double start,
                                         double stop, void *buffer, uint32_t type);

/** Writes @p count raw samples of @p type at @p raw and their preamble (@p kind, @p count,
 *  @p attribute, @p x_increment, @p x_origin, @p y_increment, @p y_origin) into @p channel.
 *  Hardware: sends "TRAC:PRE", waits half a second, then moves the record in chunks through
 *  the block buffer, each announced with "TRAC:LOAD". Returns the status of the last
 *  "TRAC:LOAD" (of "TRAC:PRE" when @p count is 0); -220 for a channel outside 0-11, a type
 *  above 4, or I/O buffers smaller than one point (nothing sent). A failed transfer may
 *  leave the channel with the new preamble and part of the record.
 *  Simulated: stores the samples as volts (codes scaled as y_origin + y_increment * code);
 *  returns 0, or -903 when no buffer can be allocated (the channel keeps what it held).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise, also when simulated)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[in] raw @p count raw samples of @p type @vqlength{count}
 *  @param kind preamble record kind
 *  @param count number of samples (also the preamble's point count)
 *  @param attribute preamble attribute, carried for the instrument
 *  @param type data type code 0-4 (-220 above 4 on hardware; the simulator accepts any)
 *      @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @param x_increment seconds between points @vqunit{s}
 *  @param x_origin time of the first point in seconds @vqunit{s}
 *  @param y_increment volts per code @vqunit{V}
 *  @param y_origin volts of code 0 @vqunit{V}
 *  @return the last "TRAC:LOAD" status ("TRAC:PRE" when @p count is 0); -220 or a negative I/O
 *      status on failure; simulated: 0 or -903 */
VQSCOPE_API int vqscopeM_upload_record(int handle, int channel, const void *raw, int kind,
                                       uint32_t count, int attribute, uint32_t type,
                                       double x_increment, double x_origin, double y_increment,
                                       double y_origin);

/** Loads @p count volts into @p channel as a record of @p type with the given preamble.
 *  Hardware: encodes the volts into a temporary raw record (integer types: (volts - y_origin)
 *  / y_increment truncated toward zero, 8-bit codes as the low byte of a 16-bit integer, a
 *  quotient outside the 16-bit (types 0, 1) or 32-bit (type 2) range or not a number as the
 *  most negative value of that range; type 3 rounded to single precision; type 4 rounded to
 *  single precision and widened back) and uploads it with vqscopeM_upload_record. Returns the
 *  upload's status; -220 for a type above 4; -903 when the raw record cannot be allocated
 *  (nothing sent). Simulated: stores the volts as they are; returns 0, or -903 when no buffer
 *  can be allocated (the channel keeps what it held).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param channel channel index 0-11 (-220 otherwise on hardware, 1 from the simulator)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param[in] volts @p count volts to load @vqlength{count} @vqunit{V}
 *  @param kind preamble record kind
 *  @param count number of points
 *  @param attribute preamble attribute, carried for the instrument
 *  @param type data type code 0-4 (-220 above 4 on hardware; the simulator accepts any)
 *      @vqcodes{VQSCOPE_DATA_TYPE} @vqrange{0,4}
 *  @param x_increment seconds between points @vqunit{s}
 *  @param x_origin time of the first point in seconds @vqunit{s}
 *  @param y_increment volts per code @vqunit{V}
 *  @param y_origin volts of code 0 @vqunit{V}
 *  @return the upload's status; -220, -903 or a negative I/O status on failure; simulated: 0, 1 for
 *      a channel outside 0-11, -903 */
VQSCOPE_API int vqscopeM_load_waveform(int handle, int channel, const double *volts, int kind,
                                       uint32_t count, int attribute, uint32_t type,
                                       double x_increment, double x_origin, double y_increment,
                                       double y_origin);

/** Copies the record of channel @p source into channel @p destination ("TRAC:COPY"); any
 *  index 0-11 is accepted for either. Returns -220 for an index outside 0-11 (nothing sent).
 *  Simulated: copies the waveform and its preamble and switches the destination on; returns
 *  1 when the source is off (nothing changed), -903 when no buffer can be allocated (nothing
 *  changed).
 *  @param handle instrument handle from vqscopeM_init or vqscopeM_initialize
 *  @param destination channel index 0-11 to copy into (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @param source channel index 0-11 to copy from (-220 otherwise)
 *      @vqcodes{VQSCOPE_CHANNEL} @vqrange{0,11}
 *  @return 0 or a positive I/O status; -220 for an index outside 0-11 (also when simulated); a
 *      negative I/O status on failure; simulated: 0, 1 when the source is off, -903 */
VQSCOPE_API int vqscopeM_store_reference_waveform(int handle, int destination, int source);

#ifdef __cplusplus
}
#endif
#endif
