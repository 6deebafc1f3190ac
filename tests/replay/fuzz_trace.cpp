// fuzz_trace - the trace reader and the player on fuzzer-written traces.
//
// The input is read as a trace whose directory holds one block file (id 00ff, 4096 bytes), so
// block references can land inside and outside it. A trace that reads is played back against
// itself in strict and in lenient mode, and every call is written out again and must read back;
// written to a file, the same trace is played by a player loaded by path (which reads each line
// again when it is played), and every answer must be the one of the trace in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "player.hpp"
#include "trace_format.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

char fuzz_dir[] = "/tmp/vqfuzz-trace.XXXXXX";

// The directory and its files go when the fuzzer ends normally.
void remove_directory() {
    unlink((std::string(fuzz_dir) + "/t.blocks").c_str());
    unlink((std::string(fuzz_dir) + "/t.jsonl").c_str());
    rmdir(fuzz_dir);
}

int directory() {
    static const int fd = [] {
        check(mkdtemp(fuzz_dir) != nullptr, "temporary directory");
        std::atexit(remove_directory);
        const std::string blocks = std::string(fuzz_dir) + "/t.blocks";
        FILE *f = std::fopen(blocks.c_str(), "wb");
        check(f != nullptr, "block file");
        const std::string header = vqtrace::block_file_header("00ff");
        std::fwrite(header.data(), 1, header.size(), f);
        for (int i = 0; i < 4096; ++i) std::fputc(i * 31, f);
        std::fclose(f);
        return open(fuzz_dir, O_RDONLY | O_DIRECTORY);
    }();
    return fd;
}

void play_back(const vqtrace::Trace &trace, bool strict) {
    std::string error;
    std::string text = "{\"vqlink_trace\":1,\"id\":\"" + trace.id + "\"}\n";
    for (const auto &c : trace.calls) text += vqtrace::json_line(c, "t.blocks", "");
    auto again = vqtrace::parse_trace(text, directory(), error);
    check(again.has_value(), "a call written out again does not read back");
    check(again->calls.size() == trace.calls.size(), "calls lost in writing out");
    const std::string path = std::string(fuzz_dir) + "/t.jsonl";
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fclose(f) == 0,
          "the trace cannot be written to a file");
    vqreplay::Player player, by_path;
    player.load(std::move(*again), strict);
    check(by_path.load(path.c_str(), strict, "/dev/null") == 0, "a trace that reads in memory does not load by path");
    std::vector<unsigned char> bytes, other;
    for (const auto &c : trace.calls) {
        std::vector<unsigned char> written;
        if (c.op == vqtrace::Op::blkout && c.block.present) {
            written.resize(c.count);
            check(trace.read_block(c, written.data()), "a block that read cannot be copied");
        }
        int status = 0, status_by_path = 0;
        const vqtrace::Call *r = player.play(c, written, status);
        const vqtrace::Call *s = by_path.play(c, written, status_by_path);
        check(status == status_by_path && (r == nullptr) == (s == nullptr), "the player loaded by path answers otherwise");
        check(!r || (r->line == s->line && r->text == s->text && r->h == s->h), "the player loaded by path answers another call");
        if (r && c.op == vqtrace::Op::blkin && r->block.present) {
            bytes.resize(r->count);
            other.resize(r->count);
            const bool read = player.read_block(*r, bytes.data());
            check(read == by_path.read_block(*s, other.data()) && (!read || bytes == other),
                  "the player loaded by path reads another block");
        }
    }
    check(player.finish() == by_path.finish(), "the player loaded by path counts other failures");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    auto trace = vqtrace::parse_trace(text, directory(), error);
    if (!trace) {
        check(!error.empty(), "a refused trace without a reason");
        return 0;
    }
    for (const auto &c : trace->calls) (void)vqtrace::describe(c);
    play_back(*trace, true);
    play_back(*trace, false);
    return 0;
}
