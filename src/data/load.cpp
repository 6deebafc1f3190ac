// load.cpp - volts encoded into a raw record and uploaded.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/dispatch.hpp"
#include "data/buffer.hpp"
#include "data/data_types.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Truncates a quotient toward zero into a signed integer of Wide's range; a quotient outside
// that range, infinite or not a number becomes its most negative value.
template <class Wide>
Wide truncated(double q) {
    constexpr double kBelow = static_cast<double>(INT64_C(-1) << (8 * sizeof(Wide) - 1)) - 1.0;
    constexpr double kAbove = -(kBelow + 1.0);
    constexpr Wide kMostNegative = static_cast<Wide>(INT64_C(-1) << (8 * sizeof(Wide) - 1));
    return (q > kBelow && q < kAbove) ? static_cast<Wide>(q) : kMostNegative;
}

// Types 0 to 2. An 8-bit code is the low byte of the 16-bit integer, so values outside -128 to
// 127 wrap modulo 256; no clipping to the code range is done.
template <class Wide, class Code>
void encode_codes(const double *__restrict volts, std::size_t n, double y_increment,
                  double y_origin, Code *__restrict out) {
    for (std::size_t i = 0; i < n; ++i) {
        const Wide w = truncated<Wide>((volts[i] - y_origin) / y_increment);
        out[i] = static_cast<Code>(static_cast<std::make_unsigned_t<Wide>>(w));
    }
}

void encode(const double *volts, std::size_t n, unsigned type, double y_increment, double y_origin,
            void *record) {
    switch (type) {
        case 0:
            encode_codes<int16_t>(volts, n, y_increment, y_origin, static_cast<int8_t *>(record));
            break;
        case 1:
            encode_codes<int16_t>(volts, n, y_increment, y_origin, static_cast<int16_t *>(record));
            break;
        case 2:
            encode_codes<int32_t>(volts, n, y_increment, y_origin, static_cast<int32_t *>(record));
            break;
        case 3: {
            auto *out = static_cast<float *>(record);
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(volts[i]);
            break;
        }
        default: {
            // Rounded through single precision, as the instrument holds it.
            auto *out = static_cast<double *>(record);
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(static_cast<float>(volts[i]));
            break;
        }
    }
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_load_waveform(int handle, int channel, const double *volts, int kind,
                                       uint32_t count, int attribute, uint32_t type,
                                       double x_increment, double x_origin, double y_increment,
                                       double y_origin) {
    vq::Instrument ins(handle);
    if (count != 0 && volts == nullptr) return vq::kErrRange;  // on either path, before any I/O
    if (ins.simulated())
        return vqscopesim_load_waveform(channel, volts, kind, count, attribute, type, x_increment,
                                        x_origin, y_increment, y_origin);
    const vq::DataType *data = vq::data_type(type);
    if (data == nullptr) return vq::kErrRange;
    vq::Buffer record(vq::record_bytes(*data, count));
    if (!record.ok()) return vq::kErrMemory;
    if (count != 0) encode(volts, count, type, y_increment, y_origin, record.data());
    return vqscopeM_upload_record(handle, channel, record.data(), kind, count, attribute, type,
                                  x_increment, x_origin, y_increment, y_origin);
}

}  // extern "C"
