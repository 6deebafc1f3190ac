// waveform_read.cpp - a channel's record as volts with its time axis, and the sized form that
// never writes past the caller's arrays.
#include <cstdint>

#include "core/dispatch.hpp"
#include "data/buffer.hpp"
#include "data/data_types.hpp"
#include "data/waveform_util.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

struct Preamble {
    int kind = 0;
    uint32_t points = 0;
    int attribute = 0;
    double x_increment = 0.0;
    double x_origin = 0.0;
    double y_increment = 0.0;
    double y_origin = 0.0;
};

// The instrument sees "FORM:DATA", "TRAC:PRE?", then the record download (which selects the
// format again) and, for calc-channel records, the revision and display-format queries of the
// conversion. The preamble is read after the format is selected: its y_increment refers to it.
// The record is downloaded and written only when it holds at most @p capacity points, so the
// raw record is never larger than the caller's arrays; the length goes to @p points when given.
int read_hardware(int handle, int channel, double *volts, double *times, uint32_t type,
                  uint32_t capacity, uint32_t *points) {
    const vq::DataType *data = vq::data_type(type);
    if (data == nullptr) return vq::kErrRange;
    int status = vqscopeM_format_data(handle, data->number_format, data->bits);
    if (status < 0) return status;
    Preamble p;
    status = vqscopeM_read_waveform_preamble(handle, channel, &p.kind, &p.points, &p.attribute,
                                             &p.x_increment, &p.x_origin, &p.y_increment,
                                             &p.y_origin);
    if (status < 0) return status;
    if (p.points > capacity) {
        *points = p.points;
        return VQSCOPE_ERROR_CAPACITY;
    }
    vq::Buffer raw(vq::record_bytes(*data, p.points));
    if (!raw.ok()) return vq::kErrMemory;
    const uint32_t last = p.points - 1u;  // wraps for an empty record, as the window is defined
    const double stop = static_cast<double>(last) * p.x_increment;
    // An empty record still selects the format through the download, which takes a buffer
    // whatever the count; an empty Buffer has none to give.
    unsigned char nothing = 0;
    void *into = raw.data() != nullptr ? static_cast<void *>(raw.data()) : &nothing;
    status = vqscopeM_download_record(handle, channel, p.points, 0.0, stop, into, type);
    if (status < 0) return status;
    // The type is valid here, so the conversion cannot fail.
    vqscopeM_convert_code_to_volt(handle, channel, raw.data(), type, p.kind, p.attribute, p.points,
                                  p.y_increment, p.y_origin, p.x_increment, p.x_origin, volts);
    if (times != nullptr && p.points != 0) vq::fill_times(times, p.points, p.x_increment, p.x_origin);
    if (points != nullptr) *points = p.points;
    return status;
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_read_waveform(int handle, int channel, double *volts, double *times,
                                       uint32_t type) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vqscopesim_read_waveform(channel, volts, times, type);
    return read_hardware(handle, channel, volts, times, type, UINT32_MAX, nullptr);
}

VQSCOPE_API int vqscopeM_read_waveform_sized(int handle, int channel, double *volts, double *times,
                                             uint32_t type, uint32_t capacity, uint32_t *points) {
    if (points == nullptr) return vq::kErrRange;
    vq::Instrument ins(handle, points);
    if (!ins.simulated()) return read_hardware(handle, channel, volts, times, type, capacity, points);
    // Asked with no arrays first, the simulator gives its refusal or its "no waveform" and
    // writes nothing; only then is its length known to be the record's.
    int status = vqscopesim_read_waveform(channel, nullptr, nullptr, type);
    if (status != 0) return status;
    const uint32_t length = vqscopesim_channel_preamble[channel].points;
    *points = length;
    if (length > capacity) return VQSCOPE_ERROR_CAPACITY;
    return vqscopesim_read_waveform(channel, volts, times, type);
}

}  // extern "C"
