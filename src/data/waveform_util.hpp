// waveform_util.hpp - the array passes of the waveform path, built for speed in convert.cpp and
// shared by the hardware read and the simulated waveforms.
#pragma once

#include <cstddef>

namespace vq {

// volts[i] = offset + scale * code[i] for the integer types 0-2; the samples widened or copied
// for the floating point types 3 and 4 (scale and offset unused). @p type must be 0-4.
// @p volts may begin at @p raw: the points are converted in blocks from the last to the first.
void convert_samples(const void *raw, unsigned type, std::size_t points, double scale,
                     double offset, double *volts);

// times[i] = i * x_increment + x_origin, each point from its own index.
void fill_times(double *times, std::size_t points, double x_increment, double x_origin);

// times[0] = 0 and times[i] = times[i - 1] + x_increment: the running sum, bit for bit.
void fill_running_times(double *times, std::size_t points, double x_increment);

}  // namespace vq
