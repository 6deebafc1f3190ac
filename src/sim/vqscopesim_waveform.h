/** @file
 * vqscopesim_waveform.h - simulator twins of the waveform read, record transfers, waveform load
 * and reference store; include <vqscopesim.h>.
 *
 * A channel holds a waveform (volts) only after a load, upload or store put one there, or, for
 * an input given a test signal (vqscope_simulation.h), an acquisition of that signal; its
 * preamble lives in vqscopesim_channel_preamble and its volts in vqscopesim_waveforms (a
 * buffer released with free). Every twin refuses a channel index outside 0-11 with 1 and
 * touches nothing. Any data type code is accepted: an unknown one counts as 64-bit floating
 * point. The stored full-scale `range` is y_increment times the code span of the type: for a
 * load 256, 65536, 2^32, 2^32 and 1 for types 0-4 (1 for others); for an upload 256, 65536,
 * 2^32, 256 and 256 (256 for others). */
#ifndef VQSCOPESIM_WAVEFORM_H
#define VQSCOPESIM_WAVEFORM_H

#include "vqscopesim_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Stores @p count volts and the preamble values in @p channel (`enabled` unchanged).
 *  Returns 0, 1 for a channel outside 0-11, or -903 when no buffer can be allocated (the
 *  channel keeps its waveform and preamble).
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param volts @p count volts to store
 *  @param kind preamble record kind
 *  @param count number of points
 *  @param attribute preamble attribute, stored as given
 *  @param type data type code (sets the stored range)
 *  @param x_increment seconds between points
 *  @param x_origin time of the first point in seconds
 *  @param y_increment volts per code
 *  @param y_origin volts of code 0
 *  @return 0, 1 for a channel outside 0-11, or -903 when no buffer can be allocated */
VQSCOPE_API int vqscopesim_load_waveform(int channel, const double *volts, int kind,
                                         uint32_t count, int attribute, uint32_t type,
                                         double x_increment, double x_origin,
                                         double y_increment, double y_origin);

/** Stores a raw record of @p count samples of @p type as volts: integer codes c become
 *  y_origin + y_increment * c, floating point samples are kept. Returns 0, 1 for a channel
 *  outside 0-11, or -903 when no buffer can be allocated (nothing changed).
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param raw @p count raw samples of @p type
 *  @param kind preamble record kind
 *  @param count number of samples
 *  @param attribute preamble attribute, stored as given
 *  @param type data type code; an unknown one counts as 64-bit floating point
 *  @param x_increment seconds between points
 *  @param x_origin time of the first point in seconds
 *  @param y_increment volts per code
 *  @param y_origin volts of code 0
 *  @return 0, 1 for a channel outside 0-11, or -903 when no buffer can be allocated */
VQSCOPE_API int vqscopesim_upload_record(int channel, const void *raw, int kind, uint32_t count,
                                         int attribute, uint32_t type, double x_increment,
                                         double x_origin, double y_increment, double y_origin);

/** Copies the waveform and preamble of @p source into @p destination (its own copy; none
 *  when the source holds none) and switches the destination on. Returns 0, 1 when the source
 *  is off or either index is outside 0-11 (nothing changed), or -903 when no buffer can be
 *  allocated (nothing changed).
 *  @param destination channel index 0-11 to copy into
 *  @param source channel index 0-11 to copy from
 *  @return 0, 1 when the source is off or an index is outside 0-11, or -903 when no buffer can be
 *      allocated */
VQSCOPE_API int vqscopesim_store_reference_waveform(int destination, int source);

/** Writes the stored volts of @p channel into @p volts and the time axis 0, x_increment,
 *  2 * x_increment, ... (a running sum) into @p times, each the preamble's point count long;
 *  a null array is skipped. @p type is not used. Returns 0, -1 when the channel holds no
 *  waveform (no points, a kind whose low byte is 0, or no buffer; nothing written), or 1 for
 *  a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param volts receives the stored volts; null: skipped
 *  @param times receives the time axis from 0; null: skipped
 *  @param type not used
 *  @return 0, -1 when the channel holds no waveform, or 1 for a channel outside 0-11 */
VQSCOPE_API int vqscopesim_read_waveform(int channel, double *volts, double *times,
                                         uint32_t type);

/** Fills @p buffer with @p count samples of @p type: element k is the stored sample at
 *  position trunc(P * (start / (x_increment * P))) + k * P / count (P the channel's points,
 *  rounded to the nearest point), encoded, for the integer types, with the increment of the
 *  type's own width (the channel's range divided by 2^8, 2^16 or 2^32: what
 *  vqscopesim_read_waveform_preamble reports once that transfer format is selected, whatever
 *  format is selected now) and the channel's offset, rounded to the nearest code and held to the
 *  type's range; the floating point types are the stored volts; and 0 where the position lies
 *  outside the record or the channel
 *  holds no waveform. @p stop is not used. Returns 0 (nothing written when @p count is 0), or 1
 *  for a channel outside 0-11.
 *  @param channel channel index 0-11 (refused with 1 otherwise)
 *  @param count number of samples to write
 *  @param start start time of the window in seconds
 *  @param stop not used
 *  @param buffer receives @p count samples of @p type
 *  @param type data type code; an unknown one counts as 64-bit floating point
 *  @return 0, or 1 for a channel outside 0-11 */
VQSCOPE_API int vqscopesim_download_record(int channel, uint32_t count, double start,
                                           double stop, void *buffer, uint32_t type);

#ifdef __cplusplus
}
#endif
#endif
