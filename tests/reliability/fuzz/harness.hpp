// harness.hpp - what the fuzz targets share: reading an input from the front, the stand-in
// instrument of one run, and the buffers of a registry call.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "reliability/registry.hpp"
#include "vqlink_control.h"
#include "vqscope.h"

namespace vqfuzz {

// Stops the run with a message the fuzzer reports as a crash (a wrong result, not a sanitizer
// finding).
[[noreturn]] inline void fail(const char *what, const std::string &detail = {}) {
    std::fprintf(stderr, "\n*** fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

// The bytes of one input, consumed from the front; reads past the end give zeros.
class Input {
public:
    Input(const uint8_t *data, std::size_t size) : p_(data), n_(size) {}

    bool empty() const { return n_ == 0; }
    std::size_t left() const { return n_; }

    uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    template <class T>
    T raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (auto &b : bytes) b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // One text line without its line feed (the rest when there is none).
    std::string line() {
        std::string out;
        while (n_ != 0) {
            char c = static_cast<char>(byte());
            if (c == '\n') break;
            out += c;
        }
        return out;
    }
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> out(p_, p_ + n_);
        p_ += n_;
        n_ = 0;
        return out;
    }

    // Integers and reals that reach the edges of the tables and of the number types more often
    // than raw bytes would: a selector byte below 0xC0 picks a listed value.
    long long integer() {
        static const long long listed[] = {0, 1, -1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19, 20, 31,
                                           32, 40, 41, 63, 64, 100, 127, 128, 255, 256, 1000, 1024, 32767,
                                           32768, 65535, 65536, 1000000, INT_MAX, INT_MIN, UINT_MAX,
                                           -2, -128, -32768};
        uint8_t s = byte();
        if (s < 0xC0) return listed[s % (sizeof listed / sizeof listed[0])];
        return raw<int32_t>();
    }
    double real() {
        static const double listed[] = {0.0, 1.0, -1.0, 0.5, 2.0, 1e-9, 1e-6, 1e-3, 1e3, 1e6, 1e9, 1e300,
                                        -1e300, DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324, 2147483648.0,
                                        -2147483649.0, 4294967296.0, 1e19, -0.0,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN()};
        uint8_t s = byte();
        if (s < 0xC0) return listed[s % (sizeof listed / sizeof listed[0])];
        return raw<double>();
    }

private:
    const uint8_t *p_;
    std::size_t n_;
};

inline constexpr unsigned char kSentinel = 0xA5;

// The buffers of one registry call, each allocated on its own at exactly its size so that the
// address sanitizer reports a write one byte past any of them.
class CallBuffers {
public:
    explicit CallBuffers(const vqrel::Entry &entry) {
        const std::size_t n = entry.params.size();
        call.ivalue.assign(n, 0);
        call.dvalue.assign(n, 0);
        call.ptr.assign(n, nullptr);
        sizes_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const vqrel::Param &p = entry.params[i];
            if (p.role == vqrel::Role::Value) {
                call.ivalue[i] = static_cast<long long>(p.init);
                call.dvalue[i] = p.init;
                continue;
            }
            const std::size_t bytes = (p.count ? p.count : 1) * vqrel::kind_size(p.kind);
            owned_.emplace_back(new unsigned char[bytes]);
            unsigned char *data = owned_.back().get();
            if (p.role == vqrel::Role::Out || p.kind != vqrel::Kind::Char) {
                std::memset(data, kSentinel, bytes);
            } else {
                std::memset(data, 'A', bytes);
                data[bytes - 1] = '\0';
            }
            call.ptr[i] = data;
            sizes_[i] = bytes;
        }
    }

    // A text output that was written must end within its buffer.
    void check_texts(const vqrel::Entry &entry) const {
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const vqrel::Param &p = entry.params[i];
            if (p.kind != vqrel::Kind::Char || p.role == vqrel::Role::Value || p.role == vqrel::Role::In) continue;
            const auto *data = static_cast<const unsigned char *>(call.ptr[i]);
            bool written = false;
            for (std::size_t k = 0; k < sizes_[i] && !written; ++k) written = data[k] != kSentinel;
            if (written && std::memchr(data, 0, sizes_[i]) == nullptr)
                fail("text output not terminated within its buffer:", std::string(entry.name) + " " + p.name);
        }
    }

    vqrel::Call call;

private:
    std::vector<std::unique_ptr<unsigned char[]>> owned_;
    std::vector<std::size_t> sizes_;
};

inline constexpr char kResource[] = "PXI0::9::INSTR";

// Registers one stand-in instrument with @p config and opens it through the driver (no
// identity check, no reset). Returns the handle, or 0.
inline int open_standin(const vqlinkctl_config &config) {
    vqlinkctl_reset();
    if (vqlinkctl_register(kResource, &config) != 0) return 0;
    uint32_t model = 0;
    int handle = 0;
    if (vqscopeM_init(kResource, 0, 0, 2, &model, &handle) != 0) return 0;
    vqlinkctl_clear_log(handle);
    return handle;
}

// A driver call must not leave the reply time-out switched off, whatever the replies were,
// unless switching it on again is what failed.
inline void check_timeout(int handle, const char *name) {
    if (!vqlinkctl_timeout_disabled(handle)) return;
    const std::size_t n = vqlinkctl_event_count(handle);
    for (std::size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) == 0 && e.kind == VQLINKCTL_TMO_ENABLE && e.result < 0) return;
    }
    fail("reply time-out left off by", name);
}

}  // namespace vqfuzz
