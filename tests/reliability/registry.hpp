// registry.hpp - the generated table of public functions: how to call each one with valid
// arguments and sentinel-filled outputs, and what its contract allows on failure.
//
// The table itself (reliability_registry.cpp in the build directory) is written by
// gen_sweep.py from the headers at build time, so it lists every function declared when the
// suite is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vqrel {

// How a parameter is passed: by value, or as a pointer to a buffer the harness owns.
enum class Role : uint8_t { Value, Out, In, InOut };
// What a value or a buffer element is.
enum class Kind : uint8_t { Int, UInt, U16, I32, Double, Float, Char, Void, Byte };
// What a failure may leave in the outputs (see gen_sweep.py).
enum class Untouched : uint8_t { Auto, All, None };

struct Param {
    const char *name;
    Role role;
    Kind kind;
    uint32_t count;  // buffer elements (bytes for Byte), 0 for values
    double init;     // the value, or the initial element value of an In/InOut buffer
    // An output (or in/out) the function's description does not allow to be null: a null
    // pointer there must be refused with -220 before any I/O.
    bool refuses_null = false;
    // Every code of the value's set (@vqcodes), each a path the call may take.
    std::vector<long long> codes = {};
    const char *text = nullptr;  // the contents of an In text buffer, when not the filler
};

// A code the function checks itself: every bad value must give `hardware` on an instrument
// (with nothing sent) and `simulated` on a simulated handle when that is given.
struct Reject {
    std::string param;
    std::vector<long long> values;
    int hardware;
    std::optional<int> simulated;
};

// The arguments of one call: values by parameter index, buffers by parameter index.
struct Call {
    int handle = 0;
    std::vector<long long> ivalue;
    std::vector<double> dvalue;
    std::vector<void *> ptr;

    template <class T>
    T arg(std::size_t i) const {
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(dvalue[i]);
        else
            return static_cast<T>(ivalue[i]);
    }
    template <class T>
    T *out(std::size_t i) const { return static_cast<T *>(ptr[i]); }
    template <class T>
    const T *in(std::size_t i) const { return static_cast<const T *>(ptr[i]); }
};

struct Entry {
    const char *name;      // test name: the function, or function__variant
    const char *function;  // the public function
    bool present;          // false when declared but not exported by the library
    bool returns_double;   // the result is a value, not a status
    double (*call)(Call &);
    std::vector<Param> params;  // after the handle
    Untouched untouched;
    std::vector<std::string> partial;
    std::string tolerate;
    std::vector<std::pair<std::string, std::string>> replies;
    std::vector<uint32_t> models;
    std::vector<Reject> rejects;
    std::vector<std::string> sim_unchecked;
    std::vector<int> hostile_skip;
    std::vector<std::string> probe_skip;  // not probed for a name-table conversion
    std::optional<int> clean_status;      // the stand-in cannot serve the call (expected status)
};

inline bool present(const void *function) { return function != nullptr; }

// Every vqscopeM_ function that takes a handle (and its variants), in header order.
const std::vector<Entry> &hardware_entries();
// Every vqscopesim_ function apart from the waveform twins, in header order.
const std::vector<Entry> &sim_entries();
// Every vqscopeM_ function without a handle (opening, the card list, the name tables, the
// status texts), in header order: swept with null outputs.
const std::vector<Entry> &free_entries();
// The status codes the driver defines (VQSCOPE_SUCCESS, VQSCOPE_SIMULATED, VQSCOPE_ERROR_*),
// by name, from the headers.
const std::vector<std::pair<std::string, int>> &driver_status_codes();
// Functions left out of the hardware table, with the reason.
const std::vector<std::string> &registry_notes();

inline std::size_t kind_size(Kind kind) {
    switch (kind) {
    case Kind::U16: return 2;
    case Kind::Double: return 8;
    case Kind::Char:
    case Kind::Void:
    case Kind::Byte: return 1;
    default: return 4;
    }
}

}  // namespace vqrel
