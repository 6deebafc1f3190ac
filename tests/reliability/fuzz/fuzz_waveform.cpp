// fuzz_waveform.cpp - the record transfers on a stand-in instrument whose buffer sizes,
// preamble, block addresses and memory the fuzzer chooses: vqscopeM_read_waveform,
// vqscopeM_download_record, vqscopeM_upload_record, vqscopeM_load_waveform,
// vqscopeM_convert_code_to_volt and vqscopeM_read_waveform_sized.
//
// Input, as text lines, then raw bytes:
//   1  OP TYPE CHANNEL MAXTRANSFER DOWNLOAD UPLOAD MEMORY COUNT MODE NULLS
//      OP 0 read, 1 download, 2 upload, 3 load, 4 convert, 5 sized read; MEMORY bytes of
//      instrument memory (at most 64 KiB); COUNT points of a download, upload, load or
//      conversion (at most 4096), and for the sized read the record's length once the caller
//      has sized its arrays from the first preamble (the record grows or shrinks in between);
//      MODE 0: the instrument hands out the record in order from the first address of line 6,
//      chunk after chunk, and the data read is checked against the memory; MODE 1: every
//      "TRAC:LOAD" query is answered with the next address of line 6; NULLS bit 0 / 1 pass no
//      volts / no times array to the read
//   2  the reply to "TRAC:PRE?"
//   3  the instrument revision
//   4  the reply to the calc channel's display-format query
//   5  START STOP XINC XORIGIN YINC YORIGIN KIND ATTRIBUTE of the call
//   6  block addresses
//   rest: the instrument memory from address 0 (the samples of an upload, load or conversion)
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/fuzz/harness.hpp"
#include "vqlink_control.h"
#include "vqscope.h"

namespace {

constexpr uint32_t kMaxPoints = 4096;
constexpr uint32_t kMaxMemory = 64u << 10;

template <class T>
std::vector<T> numbers(const std::string &text) {
    std::vector<T> out;
    std::istringstream in(text);
    T value{};
    while (out.size() < 16 && in >> value) out.push_back(value);
    return out;
}
template <class T>
T at(const std::vector<T> &v, std::size_t i, T fallback) {
    return i < v.size() ? v[i] : fallback;
}

// A number of the reals line as an int argument (out of range: the most negative int).
int to_int(double value) {
    return value >= -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : INT_MIN;
}

unsigned bytes_per_point(uint32_t type) {
    static const unsigned bytes[] = {1, 2, 4, 4, 8};
    return type < 5 ? bytes[type] : 8;
}

// The instrument's side of the conversation about a record.
struct Instrument {
    std::string preamble;
    std::string format;
    std::vector<uint32_t> addresses;
    std::size_t next_address = 0;
    bool in_order = true;
    uint32_t base = 0;       // where an in-order record starts
    uint64_t record = 0;     // points of the record the driver may ask for
    unsigned bytes = 1;
    uint64_t served = 0;     // points handed out so far in order
    std::string later_preamble;  // the reply to every preamble query after the first, when set
    unsigned preambles = 0;
};

int respond(void *context, int, const char *query, char *reply, std::size_t size) {
    auto &ins = *static_cast<Instrument *>(context);
    std::string q = query;
    std::string text;
    if (q.rfind("TRAC:PRE?", 0) == 0) {
        text = ins.preambles++ != 0 && !ins.later_preamble.empty() ? ins.later_preamble : ins.preamble;
    } else if (q.rfind("TRAC:LOAD:", 0) == 0) {
        const char *comma = std::strrchr(query, ',');
        unsigned chunk = 0;
        if (comma == nullptr || std::sscanf(comma + 1, "%u", &chunk) != 1) vqfuzz::fail("chunk query without a count:", q);
        if (ins.in_order) {
            if (chunk == 0) vqfuzz::fail("a chunk of no points:", q);
            if (ins.served + chunk > ins.record) vqfuzz::fail("a chunk runs past the record:", q);
            text = std::to_string(static_cast<uint32_t>(ins.base + ins.served * ins.bytes));
            ins.served += chunk;
        } else {
            if (ins.next_address >= ins.addresses.size()) return 1;
            text = std::to_string(ins.addresses[ins.next_address++]);
        }
    } else if (q.find(":FORM?") != std::string::npos) {
        text = ins.format;
    } else {
        return 1;
    }
    std::snprintf(reply, size, "%s", text.c_str());
    return 0;
}

// The samples of a call: the front of the input's memory bytes, zeros after them.
void copy_prefix(std::vector<unsigned char> &to, const std::vector<uint8_t> &from) {
    std::copy_n(from.begin(), std::min(to.size(), from.size()), to.begin());
}

// The preamble reply with its point count (the second field) replaced.
std::string with_points(const std::string &preamble, uint32_t points) {
    const std::size_t first = preamble.find(',');
    if (first == std::string::npos) return preamble;
    const std::size_t second = preamble.find(',', first + 1);
    return preamble.substr(0, first + 1) + std::to_string(points) +
           (second == std::string::npos ? std::string() : preamble.substr(second));
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The value of sample @p i of a raw record as the linear scaling gives it.
double scaled(const unsigned char *raw, uint32_t type, std::size_t i, double scale, double offset) {
    switch (type) {
    case 0: return offset + scale * static_cast<int8_t>(raw[i]);
    case 1: { int16_t c; std::memcpy(&c, raw + 2 * i, 2); return offset + scale * c; }
    case 2: { int32_t c; std::memcpy(&c, raw + 4 * i, 4); return offset + scale * c; }
    case 3: { float f; std::memcpy(&f, raw + 4 * i, 4); return f; }
    default: { double d; std::memcpy(&d, raw + 8 * i, 8); return d; }
    }
}

void check_volts(const char *what, const unsigned char *raw, uint32_t type, uint32_t points, double scale,
                 double offset, const double *volts) {
    for (uint32_t i = 0; i < points; ++i) {
        const double want = scaled(raw, type, i, scale, offset);
        if (!same(volts[i], want)) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "point %u of %u, type %u: %.17g, expected %.17g", i, points, type,
                          volts[i], want);
            vqfuzz::fail(what, detail);
        }
    }
}

// VQFUZZ_VERBOSE=1 prints what each run did, for reading a reproducer.
void report(const char *call, int status, const Instrument &ins) {
    static const bool verbose = std::getenv("VQFUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "%s -> %d (%llu of %llu points served in order)\n", call, status,
                     static_cast<unsigned long long>(ins.served), static_cast<unsigned long long>(ins.record));
}

struct Totals {
    uint64_t block_bytes = 0;
    uint64_t chunk_points = 0;
    uint32_t last_chunk = 0;
};
Totals upload_traffic(int handle) {
    Totals t;
    const std::size_t n = vqlinkctl_event_count(handle);
    for (std::size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        if (e.kind == VQLINKCTL_BLKOUT && e.result >= 0) t.block_bytes += e.count;
        if (e.kind != VQLINKCTL_SEND || e.result < 0 || std::strncmp(e.text, "TRAC:LOAD:", 10) != 0) continue;
        const char *comma = std::strrchr(e.text, ',');
        // "..., chunk, address": the chunk is the field before the last.
        std::string text(e.text, comma ? static_cast<std::size_t>(comma - e.text) : 0);
        const char *count = std::strrchr(text.c_str(), ',');
        unsigned chunk = 0;
        if (count == nullptr || std::sscanf(count + 1, "%u", &chunk) != 1) vqfuzz::fail("upload chunk without a count:", e.text);
        t.chunk_points += chunk;
        t.last_chunk = chunk;
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    vqfuzz::Input in(data, size);
    const auto head = numbers<long long>(in.line());
    Instrument ins;
    ins.preamble = in.line();
    const float revision = std::strtof(in.line().c_str(), nullptr);
    ins.format = in.line();
    const auto reals = numbers<double>(in.line());
    for (long long a : numbers<long long>(in.line())) ins.addresses.push_back(static_cast<uint32_t>(a));
    const std::vector<uint8_t> content = in.rest();

    const unsigned op = static_cast<unsigned>(at(head, 0, 0LL)) % 6;
    const auto type = static_cast<uint32_t>(at(head, 1, 1LL));
    const int channel = static_cast<int>(at(head, 2, 0LL));
    const unsigned b = bytes_per_point(type);
    const uint32_t count = static_cast<uint32_t>(at(head, 7, 4LL)) % (kMaxPoints + 1);
    ins.in_order = at(head, 8, 0LL) == 0;
    const long long nulls = at(head, 9, 0LL);
    ins.base = ins.addresses.empty() ? 0 : ins.addresses[0];
    ins.bytes = b;

    vqlinkctl_config config = vqlinkctl_default_config(0x12000101);
    config.maximum_transfer_size = static_cast<uint32_t>(at(head, 3, 1LL << 20));
    config.download_buffer_size = static_cast<uint32_t>(at(head, 4, 2LL << 20));
    config.upload_buffer_size = static_cast<uint32_t>(at(head, 5, 2LL << 20));
    config.memory_size = static_cast<uint32_t>(at(head, 6, 4096LL)) % (kMaxMemory + 1);
    config.block_buffer_addr = ins.base;
    config.revision = revision;
    const int handle = vqfuzz::open_standin(config);
    if (handle == 0) vqfuzz::fail("the stand-in instrument did not open");
    vqlinkctl_memory_write(handle, 0, content.data(),
                           static_cast<uint32_t>(std::min<std::size_t>(content.size(), config.memory_size)));
    vqlinkctl_set_responder(handle, respond, &ins);
    std::vector<unsigned char> memory(config.memory_size);
    vqlinkctl_memory_read(handle, 0, memory.data(), config.memory_size);
    // An in-order record is checked only where it lies inside the memory.
    auto record_in_memory = [&](uint64_t points) {
        return uint64_t{ins.base} + points * b <= memory.size();
    };

    const double start = at(reals, 0, 0.0), stop = at(reals, 1, 3e-6);
    const double x_increment = at(reals, 2, 1e-6), x_origin = at(reals, 3, 0.0);
    const double y_increment = at(reals, 4, 0.01), y_origin = at(reals, 5, 0.0);
    const int kind = to_int(at(reals, 6, 1.0));
    const int attribute = to_int(at(reals, 7, 1.0));

    switch (op) {
    case 0: {
        // The caller sizes its arrays from the preamble, as the driver will read it.
        int p_kind = 0, p_attribute = 0;
        uint32_t points = 0;
        double p_xinc = 0, p_xorg = 0, p_yinc = 0, p_yorg = 0;
        std::sscanf(ins.preamble.c_str(), "%d,%u,%d,%lg,%lg,%lg,%lg", &p_kind, &points, &p_attribute, &p_xinc,
                    &p_xorg, &p_yinc, &p_yorg);
        if (points > kMaxPoints) return 0;
        ins.record = points;
        std::vector<double> volts(points), times(points);
        double *v = (nulls & 1) ? nullptr : volts.data();
        double *t = (nulls & 2) ? nullptr : times.data();
        const int status = vqscopeM_read_waveform(handle, channel, v, t, type);
        report("read_waveform", status, ins);
        if (status < 0 || type > 4) break;
        if (ins.in_order && points != 0 && ins.served != points) vqfuzz::fail("the read asked for part of the record");
        if (ins.in_order && v != nullptr && (p_kind & 0xff) != 16 && record_in_memory(points))
            check_volts("read_waveform volts", memory.data() + ins.base, type, points, p_yinc, p_yorg, v);
        for (uint32_t i = 0; t != nullptr && i < points; ++i)
            if (!same(t[i], static_cast<double>(i) * p_xinc + p_xorg)) vqfuzz::fail("read_waveform time axis");
        break;
    }
    case 1: {
        ins.record = count;
        std::vector<unsigned char> buffer(std::size_t{count} * b + (count == 0));
        const int status = vqscopeM_download_record(handle, channel, count, start, stop, buffer.data(), type);
        report("download_record", status, ins);
        if (status < 0 || type > 4 || !ins.in_order) break;
        if (ins.served != count) vqfuzz::fail("the download asked for part of the record");
        if (count != 0 && record_in_memory(count) && std::memcmp(buffer.data(), memory.data() + ins.base, std::size_t{count} * b) != 0)
            vqfuzz::fail("downloaded samples differ from the instrument's record");
        break;
    }
    case 2:
    case 3: {
        std::vector<unsigned char> raw(std::size_t{count} * (op == 2 ? b : 8) + 1);
        copy_prefix(raw, content);
        int status;
        if (op == 2) {
            status = vqscopeM_upload_record(handle, channel, raw.data(), kind, count, attribute, type, x_increment,
                                            x_origin, y_increment, y_origin);
        } else {
            std::vector<double> volts(count + 1);
            std::memcpy(volts.data(), raw.data(), std::size_t{count} * sizeof(double));
            status = vqscopeM_load_waveform(handle, channel, volts.data(), kind, count, attribute, type,
                                            x_increment, x_origin, y_increment, y_origin);
        }
        report(op == 2 ? "upload_record" : "load_waveform", status, ins);
        if (status < 0 || count == 0) break;
        const Totals t = upload_traffic(handle);
        if (t.chunk_points != count || t.block_bytes != uint64_t{count} * b)
            vqfuzz::fail("upload traffic does not add up to the record",
                         std::to_string(t.chunk_points) + " points, " + std::to_string(t.block_bytes) + " bytes");
        // The last chunk is the one left in the block buffer.
        std::vector<unsigned char> left(std::size_t{t.last_chunk} * b);
        if (op == 2 && vqlinkctl_memory_read(handle, ins.base, left.data(), static_cast<uint32_t>(left.size())) == 0 &&
            std::memcmp(left.data(), raw.data() + (std::size_t{count} - t.last_chunk) * b, left.size()) != 0)
            vqfuzz::fail("the block buffer does not hold the last chunk");
        break;
    }
    case 5: {
        // The caller sizes its arrays from its own preamble query; the record then has COUNT
        // points, which the sized read must find for itself and never write past the arrays.
        int p_kind = 0, p_attribute = 0;
        uint32_t capacity = 0;
        double p_xinc = 0, p_xorg = 0, p_yinc = 0, p_yorg = 0;
        const int first = vqscopeM_read_waveform_preamble(handle, channel, &p_kind, &capacity, &p_attribute,
                                                          &p_xinc, &p_xorg, &p_yinc, &p_yorg);
        if (first < 0 || capacity > kMaxPoints) return 0;
        ins.later_preamble = with_points(ins.preamble, count);
        ins.record = count;
        constexpr double kUnset = -7.0;
        std::vector<double> volts(capacity, kUnset), times(capacity, kUnset);
        double *v = (nulls & 1) ? nullptr : volts.data();
        double *t = (nulls & 2) ? nullptr : times.data();
        uint32_t points = 0;
        const int status = vqscopeM_read_waveform_sized(handle, channel, v, t, type, capacity, &points);
        report("read_waveform_sized", status, ins);
        if (status == VQSCOPE_ERROR_CAPACITY) {
            if (points <= capacity) vqfuzz::fail("a record that fits was refused as too long");
            if (ins.served != 0) vqfuzz::fail("a record too long for the arrays was downloaded");
            for (uint32_t i = 0; i < capacity; ++i)
                if (volts[i] != kUnset || times[i] != kUnset) vqfuzz::fail("a refused read wrote the arrays");
            break;
        }
        if (status < 0 || type > 4) break;
        if (points > capacity) vqfuzz::fail("a record longer than the arrays was read");
        if (ins.in_order && points != 0 && ins.served != points) vqfuzz::fail("the sized read asked for part of the record");
        for (uint32_t i = points; i < capacity; ++i)
            if (volts[i] != kUnset || times[i] != kUnset) vqfuzz::fail("the sized read wrote past the record");
        break;
    }
    default: {
        std::vector<unsigned char> raw(std::size_t{count} * b + 1);
        copy_prefix(raw, content);
        std::vector<double> volts(count);
        const int status = vqscopeM_convert_code_to_volt(handle, channel, raw.data(), type, kind, attribute, count,
                                                         y_increment, y_origin, x_increment, x_origin,
                                                         (nulls & 1) ? nullptr : volts.data());
        report("convert_code_to_volt", status, ins);
        if (status >= 0 && type <= 4 && !(nulls & 1) && (kind & 0xff) != 16)
            check_volts("convert_code_to_volt", raw.data(), type, count, y_increment, y_origin, volts.data());
        break;
    }
    }
    vqfuzz::check_timeout(handle, "the transfer");
    return 0;
}
