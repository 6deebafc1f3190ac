// transfer.cpp - raw records between host and instrument in chunks through the I/O library's
// block buffers, and the reference store.
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/dispatch.hpp"
#include "data/data_types.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// A maximum transfer of exactly 8 MiB gets download chunks of 8,000,000 bytes.
constexpr uint32_t kLargestTransfer = 8388608;
constexpr uint32_t kLargestTransferChunk = 8000000;

constexpr useconds_t kPreambleSettle = 500000;

uint32_t download_capacity(uint32_t maximum_transfer) {
    return maximum_transfer == kLargestTransfer ? kLargestTransferChunk : maximum_transfer;
}

// Points of one block call: the maximum transfer rounded down to whole points, so that the
// instrument address and the host position always advance by the same bytes.
uint32_t points_per_block(uint32_t maximum_transfer, uint32_t bytes_per_point) {
    return maximum_transfer / bytes_per_point;
}

// Sizes below one point would give chunks or block pieces of no points, and the transfer would
// never end. They are refused as a data type the instrument's buffers cannot carry, before
// anything is sent. @p chunk_limit only matters when the record does not fit @p buffer_size.
bool sizes_hold_a_point(uint32_t maximum_transfer, uint32_t buffer_size, uint32_t chunk_limit,
                        uint32_t count, uint32_t bytes_per_point) {
    if (maximum_transfer < bytes_per_point) return false;
    const uint64_t record = uint64_t{count} * bytes_per_point;
    return buffer_size >= record || chunk_limit >= bytes_per_point;
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_download_record(int handle, int channel, uint32_t count, double start,
                                         double stop, void *buffer, uint32_t type) {
    vq::Instrument ins(handle, buffer);
    if (ins.simulated()) return ins.twin(vqscopesim_download_record, channel, count, start, stop, buffer, type);
    uint32_t download_size = 0, maximum_transfer = 0;
    int status = ins.download_sizes(&download_size, &maximum_transfer);
    if (status < 0) return status;
    const uint32_t capacity = download_capacity(maximum_transfer);
    vq::Name name;
    status = vq::channel_name(channel, name);
    if (status < 0) return status;
    const vq::DataType *data = vq::data_type(type);
    if (data == nullptr) return vq::kErrRange;
    const uint32_t b = data->bytes;
    if (count != 0 && !sizes_hold_a_point(maximum_transfer, download_size, capacity, count, b))
        return vq::kErrRange;
    status = vqscopeM_format_data(handle, data->number_format, data->bits);
    if (status < 0) return status;
    if (count == 0) return status;
    const double step = (stop - start) / static_cast<double>(count);
    const uint32_t per_block = points_per_block(maximum_transfer, b);
    auto *out = static_cast<unsigned char *>(buffer);
    uint64_t done = 0;
    for (uint32_t remaining = count; remaining != 0;) {
        // A chunk never runs past the caller's count, whatever the buffer sizes say.
        uint32_t chunk = remaining;
        if (download_size < uint64_t{remaining} * b) chunk = std::min(capacity / b, remaining);
        double window_start = start, window_stop = stop;
        if (chunk != count) {
            window_start = start + static_cast<double>(count - remaining) * step;
            window_stop = window_start + static_cast<double>(chunk) * step;
        }
        status = ins.ask("TRAC:LOAD:%s? %lg,%lg,%u", name, window_start, window_stop, chunk);
        if (status < 0) return status;
        uint32_t address = 0;
        status = ins.receive("%u", &address);
        if (status < 0) return status;
        for (uint32_t left = chunk; left != 0;) {
            const uint32_t points = std::min(left, per_block);
            const uint32_t bytes = points * b;
            status = ins.block_in(address, bytes, out + done * b);
            if (status < 0) return status;
            address += bytes;
            done += points;
            left -= points;
        }
        remaining -= chunk;
    }
    return status;
}

// Each chunk is written from the start of the block buffer and then announced with its window
// in whole multiples of x_increment from 0.
VQSCOPE_API int vqscopeM_upload_record(int handle, int channel, const void *raw, int kind,
                                       uint32_t count, int attribute, uint32_t type,
                                       double x_increment, double x_origin, double y_increment,
                                       double y_origin) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated())
        return vqscopesim_upload_record(channel, raw, kind, count, attribute, type, x_increment,
                                        x_origin, y_increment, y_origin);
    uint32_t base = 0, maximum_transfer = 0, upload_size = 0;
    status = ins.upload_sizes(&base, &maximum_transfer, &upload_size);
    if (status < 0) return status;
    const vq::DataType *data = vq::data_type(type);
    if (data == nullptr) return vq::kErrRange;
    const uint32_t b = data->bytes;
    if (count != 0 && !sizes_hold_a_point(maximum_transfer, upload_size, upload_size, count, b))
        return vq::kErrRange;
    status = vqscopeM_format_data(handle, data->number_format, data->bits);
    if (status < 0) return status;
    status = ins.send("TRAC:PRE %s,%d,%u,%d,%lg,%lg,%lg,%lg", name, kind, count, attribute,
                      x_increment, x_origin, y_increment, y_origin);
    if (status < 0) return status;
    usleep(kPreambleSettle);
    if (count == 0) return status;
    const uint32_t per_block = points_per_block(maximum_transfer, b);
    const auto *in = static_cast<const unsigned char *>(raw);
    uint64_t done = 0;
    for (uint32_t remaining = count; remaining != 0;) {
        uint32_t chunk = remaining;
        if (upload_size < uint64_t{remaining} * b) chunk = upload_size / b;
        uint32_t offset = 0;
        for (uint32_t left = chunk; left != 0;) {
            const uint32_t points = std::min(left, per_block);
            const uint32_t bytes = points * b;
            status = ins.block_out(base + offset, bytes, in + done * b);
            if (status < 0) return status;
            done += points;
            left -= points;
            offset += bytes;
        }
        const uint32_t first = count - remaining;
        status = ins.send("TRAC:LOAD:%s %lg,%lg,%u,%u", name, static_cast<double>(first) * x_increment,
                          static_cast<double>(first + chunk) * x_increment, chunk, base);
        if (status < 0) return status;
        remaining -= chunk;
    }
    return status;
}

VQSCOPE_API int vqscopeM_store_reference_waveform(int handle, int destination, int source) {
    vq::Instrument ins(handle);
    vq::Name to, from;
    int status = vq::channel_name(destination, to);
    if (status < 0) return status;
    status = vq::channel_name(source, from);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_store_reference_waveform, destination, source);
    return ins.send("TRAC:COPY:%s %s", to, from);
}

}  // extern "C"
