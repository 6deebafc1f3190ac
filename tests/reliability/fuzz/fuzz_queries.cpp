// fuzz_queries.cpp - every hardware function of the generated registry, called with its valid
// arguments on a stand-in instrument whose replies the fuzzer writes.
//
// Input, as text:
//   line 1   the registry entry ("vqscopeM_trigger_source_query"); any other text picks an entry
//            by its hash, so mutations wander over the whole table
//   line 2   "MODEL FAIL": index of the model swept (0-4) and the operation, counted from 1,
//            that fails with an injected status (0: none)
//   further  one reply per line, consumed in order; a receive after the last one times out
//
// Besides the sanitizers, every run checks that text outputs end within their 256 bytes and
// that the reply time-out is switched on again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reliability/fuzz/harness.hpp"
#include "reliability/registry.hpp"
#include "vqlink_control.h"

namespace {

constexpr uint32_t kModels[] = {0x12000101, 0x12000102, 0x12000201, 0x12010201, 0x12000401};

// The caller sizes these arrays from what the instrument reports (the preamble's points, the
// error count); the waveform target drives the waveform read with buffers sized that way. Their
// sized forms stay in: their arrays hold the capacity they are given, whatever the replies say.
bool sized_from_replies(const vqrel::Entry &e) {
    const std::string f = e.function;
    return f == "vqscopeM_read_waveform" || f == "vqscopeM_errors";
}

const std::vector<const vqrel::Entry *> &entries() {
    static const std::vector<const vqrel::Entry *> list = [] {
        std::vector<const vqrel::Entry *> out;
        for (const vqrel::Entry &e : vqrel::hardware_entries())
            if (e.present && !sized_from_replies(e)) out.push_back(&e);
        return out;
    }();
    return list;
}

const vqrel::Entry &pick(const std::string &name) {
    const auto &list = entries();
    unsigned long hash = 5381;
    for (const vqrel::Entry *e : list)
        if (name == e->name) return *e;
    for (unsigned char c : name) hash = hash * 33 + c;
    return *list[hash % list.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    vqfuzz::Input in(data, size);
    const vqrel::Entry &entry = pick(in.line());
    const std::string setup = in.line();
    char *end = nullptr;
    const unsigned long model_index = std::strtoul(setup.c_str(), &end, 10);
    const unsigned long fail_at = std::strtoul(end, nullptr, 10);

    vqlinkctl_config config = vqlinkctl_default_config(kModels[model_index % 5]);
    config.memory_size = 64u << 10;
    config.block_buffer_addr = 0x8000;
    const int handle = vqfuzz::open_standin(config);
    if (handle == 0) vqfuzz::fail("the stand-in instrument did not open");
    for (int replies = 0; !in.empty() && replies < 256; ++replies) vqlinkctl_push_reply(handle, in.line().c_str());
    if (fail_at != 0) vqlinkctl_fail_nth(handle, fail_at % 64, -7777);

    vqfuzz::CallBuffers buffers(entry);
    buffers.call.handle = handle;
    entry.call(buffers.call);
    buffers.check_texts(entry);
    vqfuzz::check_timeout(handle, entry.name);
    return 0;
}
