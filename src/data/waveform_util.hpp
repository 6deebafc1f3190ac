// waveform_util.hpp - the array passes of the waveform path, built for speed in convert.cpp and
// shared by the hardware read and the simulated waveforms. Records of 1M points or more are
// split over the worker pool (worker_pool.hpp); every result is the same for any split.
#pragma once

#include <cstddef>

namespace vq {

// volts[i] = offset + scale * code[i] for the integer types 0-2; the samples widened or copied
// for the floating point types 3 and 4 (scale and offset unused). @p type must be 0-4.
// @p volts may overlap @p raw in any way, begin at it included: no result is written over a
// code before it is read.
void convert_samples(const void *raw, unsigned type, std::size_t points, double scale,
                     double offset, double *volts);

// What memmove gives; large arrays apart from their source are copied with streaming stores.
void copy_volts(double *volts, const double *source, std::size_t points);

// times[i] = i * x_increment + x_origin, each point from its own index.
void fill_times(double *times, std::size_t points, double x_increment, double x_origin);

// times[0] = 0 and times[i] = times[i - 1] + x_increment: the running sum, bit for bit.
void fill_running_times(double *times, std::size_t points, double x_increment);

// copy_volts(volts, source, points), then fill_running_times(times, points, x_increment), in one
// pass where the arrays lie apart; either array may be null (not written).
void copy_volts_and_running_times(double *volts, const double *source, double *times, std::size_t points,
                                  double x_increment);

}  // namespace vq
