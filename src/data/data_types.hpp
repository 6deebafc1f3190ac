// data_types.hpp - the data type codes of a raw record: how a sample is encoded, how many
// bytes it takes and which transfer format ("FORM:DATA %s,%d") selects that encoding.
//
// Codes 0 to 4: signed 8, 16 and 32-bit integer codes, 32 and 64-bit floating point volts.
// Any code above 4 is rejected with -220 wherever a data type code is taken on hardware.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq {

struct DataType {
    unsigned code;
    unsigned bytes;        // bytes per point in the record buffer
    int number_format;     // first argument of vqscopeM_format_data: 0 "INT", 1 "REAL"
    int bits;              // second argument of vqscopeM_format_data, and the scaling's bits
    bool floating;         // samples already are volts: the y values are not applied
};

inline constexpr DataType kDataTypes[] = {
    {0, 1, 0, 8, false},
    {1, 2, 0, 16, false},
    {2, 4, 0, 32, false},
    {3, 4, 1, 32, true},
    {4, 8, 1, 64, true},
};

inline constexpr unsigned kDataTypeCount = sizeof(kDataTypes) / sizeof(kDataTypes[0]);

// The row of a data type code, or null for a code above 4.
constexpr const DataType *data_type(unsigned code) {
    return code < kDataTypeCount ? &kDataTypes[code] : nullptr;
}

// Bytes of a record of @p points samples, in 64 bits so that points times 8 cannot wrap.
constexpr std::uint64_t record_bytes(const DataType &type, std::uint32_t points) {
    return static_cast<std::uint64_t>(points) * type.bytes;
}

}  // namespace vq
