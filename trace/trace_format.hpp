// trace_format.hpp - the replayable I/O trace: one JSON object per line (docs/trace-format.md).
//
// Shared by the trace library that writes it, the replay library that plays it back and the
// tools that show and compare traces. A trace is outside input: the reader bounds every size,
// checks every base64 text and opens block files only inside the trace's own directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vqtrace {

inline constexpr int kVersion = 1;
inline constexpr std::string_view kMagic = "vqlink_trace";  // the header's key; its value is the version

// Bounds of what a reader accepts; a writer stays inside them.
inline constexpr std::size_t kMaxLine = std::size_t{4} << 20;        // bytes of one line
inline constexpr std::size_t kMaxText = 65536;                       // bytes of one text field
inline constexpr std::size_t kMaxInlineBlock = 48 * 1024;            // larger blocks go to the block file
inline constexpr std::size_t kMaxCalls = std::size_t{1} << 24;       // lines of one trace
inline constexpr std::size_t kMaxBlockFiles = 16;                    // distinct block files of one trace

enum class Op : uint8_t {
    add,
    remove,
    model,
    card,
    send,
    receive,
    strout,
    blkin,
    blkout,
    block_buffer_addr,
    maximum_transfer_size,
    upload_buffer_size,
    download_buffer_size,
    tmo_disable,
    tmo_enable,
    clear,
    abort,
    error_description,
    instr_revision_query,
};

inline constexpr std::array<std::string_view, 19> kOpNames = {
    "add",        "remove",     "model",
    "card",       "send",       "receive",
    "strout",     "blkin",      "blkout",
    "block_buffer_addr", "maximum_transfer_size", "upload_buffer_size",
    "download_buffer_size", "tmo_disable", "tmo_enable",
    "clear",      "abort",      "error_description",
    "instr_revision_query",
};

constexpr std::string_view op_name(Op op) { return kOpNames[static_cast<std::size_t>(op)]; }
std::optional<Op> op_from_name(std::string_view name);

// Calls that concern no open handle: they are played back in one library-wide sequence.
constexpr bool is_global(Op op) { return op == Op::add || op == Op::card || op == Op::error_description; }
// Calls whose only result is a number (no status).
constexpr bool returns_value(Op op) {
    return op == Op::model || op == Op::block_buffer_addr || op == Op::maximum_transfer_size ||
           op == Op::upload_buffer_size || op == Op::download_buffer_size;
}
constexpr bool carries_block(Op op) { return op == Op::blkin || op == Op::blkout; }

// Where a block's bytes are: inline (decoded) or in a block file beside the trace.
struct Block {
    std::vector<unsigned char> bytes;  // inline bytes
    int file = -1;                     // index into Trace::block_files, or -1 for inline
    uint64_t offset = 0;               // from the start of the block file's data
    bool present = false;              // false: the call moved no bytes (failed, or none recorded)
};

// One recorded call. Which fields matter depends on the operation (docs/trace-format.md).
struct Call {
    Op op = Op::clear;
    uint64_t n = 0;         // call number in the recording
    std::size_t line = 0;   // line number in the trace file
    int64_t h = 0;          // handle the call concerns (for add: the handle it returned)
    int64_t status = 0;     // status returned; for the value-only calls, the value
    int64_t flag = 0;       // send, receive
    int64_t type = 0;       // add: interface type asked for; card: interface type written
    int64_t index = 0;      // card
    int64_t number = 0;     // tmo_disable: saved setting; tmo_enable: value; error_description: first
    int64_t second = 0;     // error_description
    uint32_t address = 0;   // blkin, blkout
    uint32_t count = 0;     // blkin, blkout: bytes; strout: bytes
    double revision = 0.0;  // instr_revision_query
    std::string text;       // add/card: resource; send/strout/abort: command; receive: reply
    std::string format;     // receive: the reply template
    Block block;
};

struct BlockFile {
    std::string name;
    int fd = -1;
    uint64_t data_start = 0;  // bytes of its header line
    uint64_t size = 0;        // bytes of data after the header
};

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(Trace &&other) noexcept;
    Trace &operator=(Trace &&other) noexcept;
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    int version = 0;
    std::string id;       // ties the trace to its block files
    std::string created;  // when recording started (UTC)
    std::vector<Call> calls;
    std::vector<BlockFile> block_files;

    // Copies the bytes of @p call's block into @p out (call.count bytes). False when the block
    // file cannot be read in full.
    bool read_block(const Call &call, unsigned char *out) const;
    // Copies bytes [from, from + out.size()) of @p call's block into @p out; false when that
    // part is outside the block or cannot be read.
    bool read_block_part(const Call &call, uint64_t from, std::span<unsigned char> out) const;

private:
    void close_files();
};

// Reads a trace one call at a time: it holds one line and the table of block files, whatever
// the trace's length, so showing, comparing and checking a trace costs no more for a long one.
class TraceReader {
public:
    TraceReader() = default;
    ~TraceReader();
    TraceReader(const TraceReader &) = delete;
    TraceReader &operator=(const TraceReader &) = delete;

    // Opens the trace at @p path and reads its header; false with the reason in @p error.
    bool open(const char *path, std::string &error);
    // Reads the trace in @p contents (kept by the caller while the reader is used); block files
    // are looked up in the directory open as @p dir_fd (not taken; -1 refuses them).
    bool open(std::string_view contents, int dir_fd, std::string &error);
    // The next call: 1 with @p call filled, 0 after the last, -1 with the reason, which names
    // the line ("line 7: ..."), in @p error.
    int next(Call &call, std::string &error);
    // Where the line of the call last read starts in the trace, and its bytes with the line end.
    uint64_t line_offset() const { return line_offset_; }
    uint64_t line_length() const { return line_length_; }
    // Reads the call on line @p line again, from @p length bytes at @p offset of a trace opened
    // by path (a player that keeps only where each call is); false when it no longer reads.
    bool reread(uint64_t offset, uint64_t length, std::size_t line, Call &call, std::string &error);
    // The header and the block files named so far (its calls stay empty).
    const Trace &trace() const { return trace_; }
    Trace &trace() { return trace_; }

private:
    void reset(std::string prefix);
    bool read_header(std::string &error);
    int line(std::string_view &out, std::string &why);
    bool parse_call(std::string_view text, Call &call, std::string &why);
    void close_files();

    Trace trace_;
    std::string prefix_;  // "PATH: " for a trace read from a file
    int fd_ = -1;
    int dir_fd_ = -1;
    bool own_dir_ = false;
    std::string_view contents_;  // a trace in memory
    std::string buffer_;         // a trace from a file: the lines not read yet
    std::size_t position_ = 0;   // in contents_ or buffer_
    uint64_t buffer_start_ = 0;  // where buffer_ starts in the file
    bool end_of_file_ = false;
    std::size_t line_number_ = 0;
    std::size_t calls_ = 0;
    uint64_t line_offset_ = 0;
    uint64_t line_length_ = 0;
};

// Reads the trace at @p path. On failure returns nothing and writes a one-line reason that
// names the line ("line 7: ...") into @p error. Holds every call: for long traces use TraceReader.
std::optional<Trace> read_trace(const char *path, std::string &error);
// Reads a trace from @p contents; block files are looked up in the directory open as @p dir_fd
// (-1: a trace that names a block file is refused).
std::optional<Trace> parse_trace(std::string_view contents, int dir_fd, std::string &error);

// Blocks are compared and copied at most this many bytes at a time, whatever their size.
inline constexpr std::size_t kBlockChunk = std::size_t{1} << 20;
// Where two recorded blocks (each with the trace that holds it) first differ: the offset, the
// common length when one is the other's start, or nothing when one cannot be read.
std::optional<uint64_t> first_difference(const Trace &ta, const Call &a, const Trace &tb, const Call &b);
// The same for a recorded block against @p bytes in memory.
std::optional<uint64_t> first_difference(const Trace &t, const Call &recorded, std::span<const unsigned char> bytes);

// ---- writing ----
// Appends @p bytes to @p out as a JSON string: control bytes, quotes, backslashes and bytes
// above 0x7E as escapes, so every byte of the text survives (each character is one byte).
void append_json_string(std::string &out, std::string_view bytes);
void append_base64(std::string &out, std::span<const unsigned char> bytes);
// Decodes canonical padded base64; false for any other text.
bool decode_base64(std::string_view text, std::vector<unsigned char> &out);

// The block file's first line, which carries the trace's id.
std::string block_file_header(std::string_view id);

// The JSON line of @p call, line end included. A block with file >= 0 is named as being at
// its offset in @p block_file_name; @p time (may be empty) is when the call was made.
std::string json_line(const Call &call, std::string_view block_file_name, std::string_view time);

// A human-readable line for @p call (no line break), as the text form of the trace shows it.
std::string describe(const Call &call);
// A short form of the call's identity for diagnostics: operation and the arguments matched.
std::string describe_arguments(const Call &call);

}  // namespace vqtrace
