// fuzz_simulator.cpp - sequences of simulator calls with fuzzer-chosen arguments: every
// vqscopesim_ function of the generated registry, and the waveform twins, whose buffers depend
// on their other arguments, by hand (load, upload, store, read, download, preamble).
//
// Input: a program of steps, each a selector byte and its arguments. A selector with the top
// bit set is a waveform step (low three bits) or a reset; otherwise it and the next byte pick a
// registry entry. Integers and reals take a selector byte each that favours table edges,
// zero, infinities and NaN (vqfuzz::Input). The simulator is opened afresh for every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reliability/fuzz/harness.hpp"
#include "reliability/registry.hpp"
#include "vqscopesim.h"

namespace {

constexpr uint32_t kMaxPoints = 4096;
constexpr std::size_t kMaxSteps = 48;

unsigned bytes_per_point(uint32_t type) {
    static const unsigned bytes[] = {1, 2, 4, 4, 8};
    return type < 5 ? bytes[type] : 8;  // an unknown type counts as 64-bit floating point
}

// A channel index: mostly 0-11, sometimes outside.
int channel(vqfuzz::Input &in) {
    const uint8_t s = in.byte();
    return s < 0xF0 ? s % 12 : static_cast<int>(in.integer());
}
uint32_t type(vqfuzz::Input &in) {
    const uint8_t s = in.byte();
    return s < 0xF0 ? s % 6 : static_cast<uint32_t>(in.integer());
}
uint32_t points(vqfuzz::Input &in) { return in.raw<uint16_t>() % (kMaxPoints + 1); }

struct Preamble {
    int kind;
    int attribute;
    double x_increment, x_origin, y_increment, y_origin;
};
Preamble preamble(vqfuzz::Input &in) {
    Preamble p;
    p.kind = static_cast<int>(in.integer());
    p.attribute = static_cast<int>(in.integer());
    p.x_increment = in.real();
    p.x_origin = in.real();
    p.y_increment = in.real();
    p.y_origin = in.real();
    return p;
}

// The points a read of @p ch writes, as the caller learns them from the channel's record.
uint32_t stored_points(int ch) {
    return ch >= 0 && ch < VQSCOPESIM_CHANNELS ? vqscopesim_channel_preamble[ch].points : 0;
}

void waveform_step(unsigned step, vqfuzz::Input &in) {
    switch (step) {
    case 0: {  // load volts
        const int ch = channel(in);
        const uint32_t n = points(in);
        const uint32_t t = type(in);
        const Preamble p = preamble(in);
        std::vector<double> volts(n);
        for (auto &v : volts) v = in.real();
        vqscopesim_load_waveform(ch, n ? volts.data() : nullptr, p.kind, n, p.attribute, t, p.x_increment,
                                 p.x_origin, p.y_increment, p.y_origin);
        break;
    }
    case 1: {  // upload raw codes
        const int ch = channel(in);
        const uint32_t n = points(in);
        const uint32_t t = type(in);
        const Preamble p = preamble(in);
        std::vector<unsigned char> raw(std::size_t{n} * bytes_per_point(t));
        for (auto &b : raw) b = in.byte();
        vqscopesim_upload_record(ch, raw.empty() ? nullptr : raw.data(), p.kind, n, p.attribute, t, p.x_increment,
                                 p.x_origin, p.y_increment, p.y_origin);
        break;
    }
    case 2: {
        const int destination = channel(in);
        vqscopesim_store_reference_waveform(destination, channel(in));
        break;
    }
    case 3: {  // read, with arrays as long as the channel's record says
        const int ch = channel(in);
        const uint8_t nulls = in.byte();
        const uint32_t n = stored_points(ch);
        if (n > (1u << 20)) {
            vqscopesim_read_waveform(ch, nullptr, nullptr, type(in));
            break;
        }
        std::vector<double> volts(n), times(n);
        vqscopesim_read_waveform(ch, (nulls & 1) ? nullptr : volts.data(), (nulls & 2) ? nullptr : times.data(),
                                 type(in));
        break;
    }
    case 4: {
        const int ch = channel(in);
        const uint32_t n = points(in);
        const uint32_t t = type(in);
        const double start = in.real();
        const double stop = in.real();
        std::vector<unsigned char> buffer(std::size_t{n} * bytes_per_point(t));
        vqscopesim_download_record(ch, n, start, stop, buffer.empty() ? nullptr : buffer.data(), t);
        break;
    }
    case 5: {
        int kind = 0, attribute = 0;
        uint32_t n = 0;
        double xi = 0, xo = 0, yi = 0, yo = 0;
        vqscopesim_read_waveform_preamble(channel(in), &kind, &n, &attribute, &xi, &xo, &yi, &yo);
        break;
    }
    case 6: {  // the transfer format that the preamble and the download follow
        const int number_format = static_cast<int>(in.integer());
        vqscopesim_format_data(number_format, static_cast<int>(in.integer()));
        break;
    }
    default: {
        int handle = -1;
        vqscopesim_initialize((in.byte() & 1) ? "SIM VQ7311 LAN" : "SIM VQ7312 VXI", 0, 0, &handle);
        break;
    }
    }
}

void registry_step(const vqrel::Entry &e, vqfuzz::Input &in) {
    vqfuzz::CallBuffers buffers(e);
    vqrel::Call &c = buffers.call;
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        const vqrel::Param &p = e.params[i];
        if (p.role != vqrel::Role::Value) continue;
        if (p.kind == vqrel::Kind::Double || p.kind == vqrel::Kind::Float) {
            c.dvalue[i] = in.real();
        } else {
            c.ivalue[i] = in.integer();
            if (p.kind == vqrel::Kind::UInt) c.ivalue[i] = static_cast<uint32_t>(c.ivalue[i]);
            if (p.kind == vqrel::Kind::U16) c.ivalue[i] = static_cast<uint16_t>(c.ivalue[i]);
        }
    }
    e.call(c);
    buffers.check_texts(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const std::vector<const vqrel::Entry *> entries = [] {
        std::vector<const vqrel::Entry *> out;
        for (const vqrel::Entry &e : vqrel::sim_entries())
            if (e.present) out.push_back(&e);
        return out;
    }();
    int handle = -1;
    if (vqscopesim_initialize("SIM VQ7312 VXI", 0, 0, &handle) != 0) vqfuzz::fail("the simulator did not open");
    vqfuzz::Input in(data, size);
    for (std::size_t steps = 0; !in.empty() && steps < kMaxSteps; ++steps) {
        const uint8_t s = in.byte();
        if (s & 0x80) {
            waveform_step(s & 7, in);
        } else {
            const std::size_t index = (std::size_t{s} << 8 | in.byte()) % entries.size();
            registry_step(*entries[index], in);
        }
    }
    return 0;
}
