// trace_format.cpp - reading and writing the replayable I/O trace.
#include "trace_format.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <charconv>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace vqtrace {

namespace {

// Compared with the size fstat reports before the first line is read, so TraceReader::open() on a
// path refuses a larger file without parsing any of it.
constexpr uint64_t kMaxTraceFile = uint64_t{1} << 30;  // the lines of one trace (blocks apart)
// Size of the stack buffer that block_file() reads a block file's first line into. It must stay
// above the longest text block_file_header() can build: 14 characters of fixed text, an id of up
// to kMaxIdLength and a line end, 14 + 64 + 1 = 79. Raise it together with kMaxIdLength.
constexpr std::size_t kMaxBlockHeader = 128;
constexpr std::size_t kMaxIdLength = 64;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kBase64 at compile time: the entry of an alphabet character is its 6-bit value and every
// other byte maps to -1, '=' included. decode_base64() relies on that to refuse a padding
// character in a place where it does not count as padding.
constexpr std::array<int8_t, 256> base64_values() {
    std::array<int8_t, 256> table{};
    for (auto &v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kBase64Values = base64_values();

// ---- a reader of flat JSON objects: string, number, true, false and null values only ----

struct Value {
    // The kind tells which member below holds the value. A boolean uses integer_value (1 or 0),
    // and null uses none, which is why null is the initial kind.
    enum Kind { string, integer, real, boolean, null } kind = null;
    std::string text;
    int64_t integer_value = 0;
    double real_value = 0.0;
};

using Fields = std::vector<std::pair<std::string, Value>>;

// Recursive descent over one line, with i_ as the only cursor. Each step either consumes what it
// recognises and returns true, or sets the error text and returns false, and a false result is
// passed straight up. Nesting is refused, so the depth of the calls does not depend on the input.
class ObjectReader {
public:
    // Keeps a view, not a copy: the characters of the line must outlive the reader. Keys and
    // values are copied into Fields, which can outlive both.
    explicit ObjectReader(std::string_view line) : s_(line) {}

    // Appends to fields without clearing it, so callers pass an empty one. After a failure it may
    // hold the pairs read before the bad spot, and those must not be used.
    bool read(Fields &fields, std::string &error) {
        space();
        if (!take('{')) return fail(error, "not a JSON object");
        space();
        if (take('}')) return end(error);
        for (;;) {
            std::string key;
            space();
            if (!string(key, error)) return false;
            space();
            if (!take(':')) return fail(error, "':' expected after a key");
            space();
            Value value;
            if (!this->value(value, error)) return false;
            // Refusing a repeated key here is what lets find() stop at its first match. The search
            // is linear, over the keys of a single line.
            for (const auto &f : fields)
                if (f.first == key) return fail(error, "key \"" + printable(key) + "\" given twice");
            fields.emplace_back(std::move(key), std::move(value));
            space();
            if (take(',')) continue;
            if (take('}')) return end(error);
            return fail(error, "',' or '}' expected");
        }
    }

    // Makes text from the trace fit for an error message: at most 40 characters, with everything
    // outside printable ASCII shown as '?'.
    static std::string printable(std::string_view text) {
        std::string out;
        for (char c : text.substr(0, 40)) out += (c >= 32 && c < 127) ? c : '?';
        return out;
    }

private:
    // Only blanks may follow the closing brace. Since space() also skips '\r', a line ended by
    // "\r\n" still parses: line() cuts at the '\n' and the '\r' is dropped here.
    bool end(std::string &error) {
        space();
        return at_end() || fail(error, "text after the object");
    }
    bool at_end() const { return i_ >= s_.size(); }
    // Advances only on a match, so callers can try alternatives one after another, as in take('e')
    // || take('E').
    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    static bool fail(std::string &error, std::string text) {
        error = std::move(text);
        return false;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Text fields carry bytes: a character is one byte, U+0000 to U+00FF.
    bool string(std::string &out, std::string &error) {
        if (!take('"')) return fail(error, "a string expected");
        for (;;) {
            if (at_end()) return fail(error, "unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_++]);
            // The closing quote is tested before the length, so a text of exactly kMaxText bytes
            // is accepted and one more byte is refused.
            if (c == '"') return true;
            if (out.size() >= kMaxText) return fail(error, "a text longer than the format allows");
            // Bytes outside printable ASCII have to arrive escaped, which is how
            // append_json_string() writes them.
            if (c < 0x20 || c >= 0x7f) return fail(error, "a raw control or non-ASCII byte in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_end()) return fail(error, "unterminated escape");
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                // i_ never passes the end of the line, so the subtraction cannot wrap, and the
                // loop below can take its four digits without testing for the end.
                if (s_.size() - i_ < 4) return fail(error, "short \\u escape");
                int code = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = hex(s_[i_++]);
                    if (d < 0) return fail(error, "bad \\u escape");
                    code = code * 16 + d;
                }
                if (code > 0xff) return fail(error, "a character above U+00FF (texts are bytes)");
                out += static_cast<char>(code);
                break;
            }
            default: return fail(error, "unknown escape");
            }
        }
    }

    // Walks the JSON number grammar first and converts afterwards, so from_chars only sees text
    // already known to be well formed. The form decides the kind: 5 is an integer, while 5.0 and
    // 5e0 are reals, which CallFields::integer() does not accept.
    bool number(Value &v, std::string &error) {
        const std::size_t start = i_;
        bool whole = true;
        take('-');
        // A leading zero ends the integer part. In 012 the number read is 0, and the caller then
        // fails on the 1 because it expects ',' or '}'.
        if (take('0')) {
        } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        } else {
            return fail(error, "a value expected");
        }
        // Reports whether at least one digit was consumed, which JSON requires after a '.' and in
        // an exponent.
        auto digits = [this] {
            const std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ > from;
        };
        if (take('.')) {
            whole = false;
            if (!digits()) return fail(error, "digits expected after '.'");
        }
        if (take('e') || take('E')) {
            whole = false;
            if (!take('+')) take('-');
            if (!digits()) return fail(error, "digits expected in an exponent");
        }
        const char *first = s_.data() + start;
        const char *last = s_.data() + i_;
        // Integers are converted as integers, not through a double, so all 64 bits survive. A
        // double is exact only up to 2^53, which would damage large values of "n" or "offset".
        if (whole) {
            v.kind = Value::integer;
            auto [p, ec] = std::from_chars(first, last, v.integer_value);
            if (ec != std::errc{} || p != last) return fail(error, "an integer outside 64 bits");
        } else {
            v.kind = Value::real;
            auto [p, ec] = std::from_chars(first, last, v.real_value);
            if (ec != std::errc{} || p != last) return fail(error, "a number outside the double range");
        }
        return true;
    }

    // Compares without looking at what follows the word. For "truex" it takes "true", and read()
    // then fails on the x.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    bool value(Value &v, std::string &error) {
        if (at_end()) return fail(error, "a value expected");
        const char c = s_[i_];
        if (c == '"') {
            v.kind = Value::string;
            return string(v.text, error);
        }
        if (c == '{' || c == '[') return fail(error, "nested objects and arrays are not part of the format");
        if (word("true")) {
            v.kind = Value::boolean;
            v.integer_value = 1;
            return true;
        }
        if (word("false")) {
            v.kind = Value::boolean;
            return true;
        }
        // The kind of a fresh Value is already null, so nothing needs to be set.
        if (word("null")) return true;
        return number(v, error);
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Null when the key is absent. The pointer refers into fields, so it is valid only while that
// vector is left unchanged.
const Value *find(const Fields &fields, std::string_view key) {
    for (const auto &f : fields)
        if (f.first == key) return &f.second;
    return nullptr;
}

// The fields of one call line, each read with its own bounds.
class CallFields {
public:
    // Both references are kept: the fields and the error text must outlive this object. The error
    // is written only when a read fails.
    CallFields(const Fields &fields, std::string &error) : fields_(fields), error_(error) {}

    // Tells three failures apart in the message: key absent, value not an integer, value outside
    // lo to hi (both included). out is left alone in each of them.
    bool integer(std::string_view key, int64_t lo, int64_t hi, int64_t &out) {
        const Value *v = find(fields_, key);
        if (!v) return missing(key);
        if (v->kind != Value::integer) return wrong(key, "an integer");
        if (v->integer_value < lo || v->integer_value > hi) return wrong(key, "inside its range");
        out = v->integer_value;
        return true;
    }
    // The result goes into a 64-bit variable, but its value is certain to fit 32 bits signed, so
    // later narrowing casts lose nothing.
    bool int32(std::string_view key, int64_t &out) {
        return integer(key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), out);
    }
    bool uint32(std::string_view key, uint32_t &out) {
        int64_t v = 0;
        if (!integer(key, 0, std::numeric_limits<uint32_t>::max(), v)) return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    // Integers are accepted too, because a whole revision is written without a fraction:
    // json_line() turns 2.0 into 2, which reads back as kind integer.
    bool real(std::string_view key, double &out) {
        const Value *v = find(fields_, key);
        if (!v) return missing(key);
        if (v->kind == Value::integer)
            out = static_cast<double>(v->integer_value);
        else if (v->kind == Value::real)
            out = v->real_value;
        else
            return wrong(key, "a number");
        return true;
    }
    bool text(std::string_view key, std::string &out) {
        const Value *v = find(fields_, key);
        if (!v) return missing(key);
        if (v->kind != Value::string) return wrong(key, "a string");
        out = v->text;
        return true;
    }
    bool has(std::string_view key) const { return find(fields_, key) != nullptr; }

private:
    bool missing(std::string_view key) {
        error_ = "no \"" + std::string(key) + "\"";
        return false;
    }
    bool wrong(std::string_view key, const char *what) {
        error_ = "\"" + std::string(key) + "\" is not " + what;
        return false;
    }
    const Fields &fields_;
    std::string &error_;
};

// A block file is named by a plain file name in the trace's own directory: no directory part,
// no leading dot, nothing but letters, digits and ._-+ .
bool safe_block_file_name(std::string_view name) {
    // The check runs on the name as given in the trace, before openat() sees it. As '/' is not
    // among the permitted characters, the name cannot lead out of the directory, and the ban on a
    // leading dot excludes "." and "..".
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-' || c == '+';
    });
}

// pread may return fewer bytes than asked, so the loop continues until the count is used up. End
// of file before that counts as failure; a count of 0 succeeds without a read. pread leaves the
// file position alone, so TraceReader::reread() can use it on the descriptor from which line() is
// reading sequentially.
bool read_exactly(int fd, unsigned char *out, std::size_t count, uint64_t offset) {
    while (count != 0) {
        const ssize_t n = pread(fd, out, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Turns the fields of a line into the trace's header or one Call. It keeps no state of its own
// between lines: what must persist, such as the id and the opened block files, lives in the Trace
// it refers to. That is why TraceReader can build a new Parser for each line.
class Parser {
public:
    Parser(Trace &trace, int dir_fd) : trace_(trace), dir_fd_(dir_fd) {}

    // Must succeed before the first call(), because block_file() compares each block file with the
    // id stored here.
    bool header(const Fields &fields, std::string &error) {
        const Value *magic = find(fields, kMagic);
        if (!magic) {
            error = "not a vqlink trace: the first line has no \"vqlink_trace\" version";
            return false;
        }
        if (magic->kind != Value::integer || magic->integer_value < 1) {
            error = "the trace version is not a positive integer";
            return false;
        }
        // Older versions are accepted and only newer ones refused, since their lines may mean
        // something this reader does not know.
        if (magic->integer_value > kVersion) {
            error = "trace format version " + std::to_string(magic->integer_value) +
                    " is newer than this reader (version " + std::to_string(kVersion) + ")";
            return false;
        }
        trace_.version = static_cast<int>(magic->integer_value);
        if (const Value *id = find(fields, "id")) {
            // The length limit also keeps the expected first line of a block file inside
            // kMaxBlockHeader.
            if (id->kind != Value::string || id->text.size() > kMaxIdLength ||
                !std::all_of(id->text.begin(), id->text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                error = "\"id\" is not a short hexadecimal text";
                return false;
            }
            trace_.id = id->text;
        }
        // Informative only: a "created" of another kind is ignored, not reported as an error.
        if (const Value *created = find(fields, "created"); created && created->kind == Value::string)
            trace_.created = created->text;
        return true;
    }

    // Reads the common fields first, then those of the operation. Keys it does not ask for are
    // ignored, such as the "t" that json_line() can add. c must be freshly constructed, as fields
    // a line does not carry are left as they were.
    bool call(const Fields &fields, Call &c, std::string &error) {
        CallFields f(fields, error);
        std::string op;
        if (!f.text("op", op)) return false;
        const auto parsed = op_from_name(op);
        if (!parsed) {
            error = "unknown operation \"" + ObjectReader::printable(op) + "\"";
            return false;
        }
        c.op = *parsed;
        int64_t n = 0;
        if (!f.integer("n", 0, std::numeric_limits<int64_t>::max(), n)) return false;
        c.n = static_cast<uint64_t>(n);
        // These two operations have no handle. json_line() leaves out "h" under the same
        // condition, and the two must be kept in step.
        if (c.op != Op::card && c.op != Op::error_description && !f.int32("h", c.h)) return false;
        // Such an operation yields an unsigned 32-bit value instead of a status. It is stored in
        // the 64-bit status member, so 0xFFFFFFFF stays 4294967295 and does not become -1. No
        // further fields are read for it.
        if (returns_value(c.op)) {
            uint32_t value = 0;
            if (!f.uint32("value", value)) return false;
            c.status = value;
            return true;
        }
        if (!f.int32("status", c.status)) return false;
        switch (c.op) {
        case Op::add: return f.text("resource", c.text) && f.integer("type", 0, 65535, c.type);
        case Op::card:
            return f.int32("index", c.index) && f.text("resource", c.text) && f.integer("type", 0, 65535, c.type);
        case Op::send: return f.int32("flag", c.flag) && f.text("command", c.text);
        case Op::receive:
            return f.int32("flag", c.flag) && f.text("format", c.format) && f.text("reply", c.text);
        case Op::strout:
            // The count is not in the line; it is derived from the decoded text. A command written
            // as "AB\n" in JSON gives three bytes and a count of 3.
            if (!f.text("command", c.text)) return false;
            c.count = static_cast<uint32_t>(c.text.size());
            return true;
        case Op::abort: return f.text("command", c.text);
        case Op::blkin:
        case Op::blkout: return f.uint32("address", c.address) && f.uint32("count", c.count) && block(f, fields, c, error);
        case Op::tmo_disable: return f.int32("saved", c.number);
        case Op::tmo_enable: return f.int32("value", c.number);
        case Op::error_description: return f.int32("first", c.number) && f.int32("second", c.second);
        case Op::instr_revision_query: return f.real("revision", c.revision);
        default: return true;  // remove, clear: the status only
        }
    }

private:
    // A block comes either inline as "data" or as a range of a block file. When both are given,
    // "data" wins and "file" is not looked at. With neither, the call is still valid and only its
    // address and count are known.
    bool block(CallFields &f, const Fields &fields, Call &c, std::string &error) {
        if (const Value *data = find(fields, "data")) {
            if (data->kind != Value::string || !decode_base64(data->text, c.block.bytes)) {
                error = "\"data\" is not canonical base64";
                return false;
            }
            // read_block() and read_block_part() copy by count, so the two sizes have to agree.
            if (c.block.bytes.size() != c.count) {
                error = "\"data\" holds " + std::to_string(c.block.bytes.size()) + " bytes, \"count\" says " +
                        std::to_string(c.count);
                return false;
            }
            c.block.present = true;
            return true;
        }
        if (!f.has("file")) return true;  // no bytes recorded
        std::string name;
        int64_t offset = 0;
        if (!f.text("file", name) || !f.integer("offset", 0, std::numeric_limits<int64_t>::max(), offset))
            return false;
        const int index = block_file(name, error);
        if (index < 0) return false;
        const BlockFile &file = trace_.block_files[static_cast<std::size_t>(index)];
        // Offsets count from the first byte after the block file's header line. Testing the offset
        // first keeps the subtraction from wrapping, which adding offset and count might do. With
        // a size of 100, an offset of 90 and a count of 20, only 10 bytes remain and the block is
        // refused.
        if (static_cast<uint64_t>(offset) > file.size || file.size - static_cast<uint64_t>(offset) < c.count) {
            error = "block of " + std::to_string(c.count) + " bytes at offset " + std::to_string(offset) +
                    " runs past the end of " + name + " (" + std::to_string(file.size) + " bytes: truncated?)";
            return false;
        }
        c.block.file = index;
        c.block.offset = static_cast<uint64_t>(offset);
        c.block.present = true;
        return true;
    }

    // Returns an index into trace_.block_files, or -1 with the error set. Each file is opened and
    // matched against the trace once; later calls naming it find it in the list. An index is
    // stored rather than a pointer because the vector can reallocate as more files are added.
    int block_file(const std::string &name, std::string &error) {
        for (std::size_t i = 0; i < trace_.block_files.size(); ++i)
            if (trace_.block_files[i].name == name) return static_cast<int>(i);
        if (!safe_block_file_name(name)) {
            error = "block file \"" + ObjectReader::printable(name) +
                    "\" is not a plain file name in the trace's directory";
            return -1;
        }
        // Happens when a trace is parsed from memory without a directory, or when the directory of
        // the trace could not be opened. Traces that name no block file are unaffected.
        if (dir_fd_ < 0) {
            error = "block file " + name + " named, but the trace has no directory to find it in";
            return -1;
        }
        if (trace_.block_files.size() >= kMaxBlockFiles) {
            error = "more block files than the format allows";
            return -1;
        }
        BlockFile file;
        file.name = name;
        // O_NOFOLLOW refuses a name that is itself a symbolic link. O_NONBLOCK keeps the open from
        // waiting when the name is a FIFO, which the S_ISREG test then rejects.
        file.fd = openat(dir_fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "block file " + name + " cannot be opened as a regular file beside the trace";
            if (file.fd >= 0) close(file.fd);
            return -1;
        }
        trace_.block_files.push_back(file);  // owned (closed) by the trace from here on
        const std::string expected = block_file_header(trace_.id);
        unsigned char head[kMaxBlockHeader];
        const uint64_t total = static_cast<uint64_t>(st.st_size);
        // The size is compared first, so a file shorter than the header is reported as not
        // belonging to the trace without being read.
        if (expected.size() > total || !read_exactly(file.fd, head, expected.size(), 0) ||
            std::memcmp(head, expected.data(), expected.size()) != 0) {
            error = "block file " + name + " does not belong to this trace (its first line is not \"" +
                    expected.substr(0, expected.size() - 1) + "\")";
            return -1;
        }
        BlockFile &kept = trace_.block_files.back();
        // Set only after the header matched. From here on size excludes the header, and the
        // readers add data_start to each offset.
        kept.data_start = expected.size();
        kept.size = total - expected.size();
        return static_cast<int>(trace_.block_files.size() - 1);
    }

    Trace &trace_;
    int dir_fd_;
};

void append_number(std::string &out, int64_t v) {
    // The longest int64_t, the minimum with its sign, takes 20 characters, so the conversion
    // always fits and its error code can be dropped.
    char buffer[24];
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    out.append(buffer, p);
}

// The printable form of a text in the human-readable lines: control bytes as \n, \r, \t or \xNN.
void append_quoted(std::string &out, std::string_view text) {
    // For people only: the \xNN form is not JSON, so this text cannot be read back by
    // ObjectReader. Lines meant for the reader go through append_json_string().
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        char escape[8];
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '"' || c == '\\') { out += '\\'; out += ch; }
        else if (c < 32 || c > 126) { std::snprintf(escape, sizeof escape, "\\x%02X", c); out += escape; }
        else out += ch;
    }
    out += '"';
}

std::string printf_string(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char *format, ...) {
    // Anything beyond 127 characters is cut off. The callers format only numbers with it; texts of
    // free length are appended separately through append_quoted().
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// The position in kOpNames is taken as the enumerator's value, so that table must follow the order
// of Op.
std::optional<Op> op_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kOpNames.size(); ++i)
        if (kOpNames[i] == name) return static_cast<Op>(i);
    return std::nullopt;
}

Trace::~Trace() { close_files(); }

Trace::Trace(Trace &&other) noexcept
    : version(other.version), id(std::move(other.id)), created(std::move(other.created)),
      calls(std::move(other.calls)), block_files(std::move(other.block_files)) {
    // The descriptors now belong to this object. The source must end up with an empty list, or its
    // destructor would close them a second time.
    other.block_files.clear();
}

Trace &Trace::operator=(Trace &&other) noexcept {
    // Without this test a self-assignment would close and forget its own block files.
    if (this != &other) {
        // Closes the descriptors held so far before the list is replaced; afterwards their numbers
        // would be lost and the files would stay open.
        close_files();
        version = other.version;
        id = std::move(other.id);
        created = std::move(other.created);
        calls = std::move(other.calls);
        block_files = std::move(other.block_files);
        other.block_files.clear();
    }
    return *this;
}

void Trace::close_files() {
    for (auto &f : block_files)
        if (f.fd >= 0) close(f.fd);
    block_files.clear();
}

// out must have room for call.count bytes. The call must come from this trace, because its file
// index refers to this trace's block_files.
bool Trace::read_block(const Call &call, unsigned char *out) const {
    if (call.block.file < 0) {
        // Also covers a call whose bytes were not recorded: with a count of 16 and no bytes the
        // sizes differ and the read fails.
        if (call.block.bytes.size() != call.count) return false;
        // The data() of an empty vector may be null, which memcpy must not be given even for zero
        // bytes.
        if (call.count != 0) std::memcpy(out, call.block.bytes.data(), call.count);
        return true;
    }
    const BlockFile &file = block_files[static_cast<std::size_t>(call.block.file)];
    return read_exactly(file.fd, out, call.count, file.data_start + call.block.offset);
}

bool Trace::read_block_part(const Call &call, uint64_t from, std::span<unsigned char> out) const {
    // Written as a subtraction after the first test so that nothing can overflow. With a count of
    // 100, a start of 90 and 20 bytes wanted, 100 - 90 = 10 is too few and the call fails.
    if (from > call.count || call.count - from < out.size()) return false;
    if (out.empty()) return true;
    if (call.block.file < 0) {
        if (call.block.bytes.size() != call.count) return false;
        std::memcpy(out.data(), call.block.bytes.data() + from, out.size());
        return true;
    }
    const BlockFile &file = block_files[static_cast<std::size_t>(call.block.file)];
    return read_exactly(file.fd, out.data(), out.size(), file.data_start + call.block.offset + from);
}

TraceReader::~TraceReader() { close_files(); }

// Closes the trace file, and the directory only if this reader opened it. Block files are not
// touched here: they belong to trace_. Resetting the members makes a second call harmless.
void TraceReader::close_files() {
    if (fd_ >= 0) close(fd_);
    if (own_dir_ && dir_fd_ >= 0) close(dir_fd_);
    fd_ = dir_fd_ = -1;
    own_dir_ = false;
}

// Reads from memory. Only a view is kept, so contents must stay alive and unchanged until the last
// next(). dir_fd stays the caller's to close and must remain open while lines are read, since
// block files are opened when a line first names them. fd_ stays -1, which is how line() knows to
// use contents_.
bool TraceReader::open(std::string_view contents, int dir_fd, std::string &error) {
    close_files();
    reset("");
    contents_ = contents;
    dir_fd_ = dir_fd;
    return read_header(error);
}

// Reads from a file in pieces. Until prefix_ is set near the end, the messages name the path
// themselves; after that each one starts with it. On success and on a bad header alike, the
// descriptors stay with the reader until the next open or its destruction.
bool TraceReader::open(const char *path, std::string &error) {
    close_files();
    reset("");
    if (path == nullptr || *path == '\0') {
        error = "no trace file named";
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO; the regular-file test that follows then
    // turns it down.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = std::string("cannot open ") + path + " as a regular file: " +
                (fd < 0 ? std::strerror(errno) : "it is not one");
        if (fd >= 0) close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxTraceFile) {
        close(fd);
        error = std::string(path) + " is larger than a trace may be (blocks belong in the block file)";
        return false;
    }
    std::string dir(path);
    const std::size_t slash = dir.rfind('/');
    // Three cases: "run.trace" gives ".", "/run.trace" gives "/", and "logs/run.trace" gives
    // "logs".
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    fd_ = fd;
    // A failure here is not an error yet. dir_fd_ stays -1, and only a line that names a block
    // file will fail, in Parser::block_file().
    dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    own_dir_ = dir_fd_ >= 0;
    prefix_ = std::string(path) + ": ";
    return read_header(error);
}

// Replacing trace_ closes the block files of the trace read before. Descriptors of the reader
// itself are not handled here, so both open() overloads call close_files() first.
void TraceReader::reset(std::string prefix) {
    trace_ = Trace();
    prefix_ = std::move(prefix);
    contents_ = {};
    buffer_.clear();
    position_ = 0;
    buffer_start_ = 0;
    end_of_file_ = false;
    line_number_ = calls_ = 0;
    line_offset_ = line_length_ = 0;
}

bool TraceReader::read_header(std::string &error) {
    std::string_view header;
    std::string why;
    const int got = line(header, why);
    if (got == 0) {
        error = prefix_ + "empty trace (no header line)";
        return false;
    }
    Fields fields;
    // The short circuit leaves why with the message of the first step that failed, whether that
    // was reading the line, its JSON or its header fields.
    if (got > 0 && ObjectReader(header).read(fields, why) && Parser(trace_, dir_fd_).header(fields, why)) return true;
    error = prefix_ + "line 1: " + why;
    return false;
}

// The next line without its line end: 1, 0 at the end, -1 with @p why.
int TraceReader::line(std::string_view &out, std::string &why) {
    // Bytes asked of read() at a time, 1 MiB.
    constexpr std::size_t kRead = std::size_t{1} << 20;
    std::size_t end = std::string_view::npos;
    // Reading from memory needs no buffer: out is a slice of contents_. A last line without '\n'
    // is treated as a cut-off trace, not as a complete line.
    if (fd_ < 0) {
        if (position_ >= contents_.size()) return 0;
        end = contents_.find('\n', position_);
        ++line_number_;
        if (end == std::string_view::npos) {
            why = "truncated (the last line has no line end)";
            return -1;
        }
        out = contents_.substr(position_, end - position_);
        line_offset_ = position_;
    } else {
        // Where the search for '\n' resumes. After each read it moves to the first new byte, so a
        // long line is not scanned again from its start for each piece.
        std::size_t searched = position_;
        for (;;) {
            end = buffer_.find('\n', searched);
            if (end != std::string::npos) break;
            // Stops the buffer from growing without bound when no line end comes. A line that is
            // too long but whose end already lies in the buffer is caught by the test after the
            // loop.
            if (buffer_.size() - position_ > kMaxLine) {
                ++line_number_;
                why = "longer than the format allows";
                return -1;
            }
            if (end_of_file_) {
                if (position_ == buffer_.size()) return 0;
                ++line_number_;
                why = "truncated (the last line has no line end)";
                return -1;
            }
            // Keep only the line being read, then read on.
            buffer_.erase(0, position_);
            // buffer_start_ is the file offset of buffer_[0]. Adding what was just erased keeps
            // line_offset_ right: after 300 erased bytes, buffer position 0 is file offset 300.
            buffer_start_ += position_;
            position_ = 0;
            searched = buffer_.size();
            buffer_.resize(searched + kRead);
            ssize_t n = 0;
            do n = read(fd_, buffer_.data() + searched, kRead);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                why = std::string("cannot be read: ") + std::strerror(errno);
                buffer_.resize(searched);
                return -1;
            }
            buffer_.resize(searched + static_cast<std::size_t>(n));
            // A read of 0 bytes marks the end of the file. The loop still goes round once more, to
            // tell a clean end from an unfinished last line.
            end_of_file_ = n == 0;
        }
        ++line_number_;
        // A view into buffer_, valid only until the next call of line(), which may erase or
        // reallocate it. Both callers parse the line into copies before then.
        out = std::string_view(buffer_).substr(position_, end - position_);
        line_offset_ = buffer_start_ + position_;
    }
    // Counts the '\n' as well, because reread() expects a length that includes it. For a line of
    // 10 characters the length is 11.
    line_length_ = end + 1 - position_;
    position_ = end + 1;
    if (out.size() > kMaxLine) {
        why = "longer than the format allows";
        return -1;
    }
    return 1;
}

bool TraceReader::parse_call(std::string_view text, Call &call, std::string &why) {
    Fields fields;
    // The caller may reuse one Call for many lines, even after moving from it. Starting afresh
    // keeps fields of the previous operation from showing through.
    call = Call();
    call.line = line_number_;
    return ObjectReader(text).read(fields, why) && Parser(trace_, dir_fd_).call(fields, call, why);
}

// Returns 1 with call filled, 0 at the end with error untouched, or -1 with error naming the line.
int TraceReader::next(Call &call, std::string &error) {
    std::string_view text;
    std::string why;
    const int got = line(text, why);
    if (got == 0) return 0;
    // Tested only when there is a further line, so a trace of exactly kMaxCalls calls is read to
    // its end without an error.
    if (got > 0 && calls_ >= kMaxCalls) {
        why = "more calls than the format allows";
    } else if (got > 0 && parse_call(text, call, why)) {
        ++calls_;
        return 1;
    }
    error = prefix_ + "line " + std::to_string(line_number_) + ": " + why;
    return -1;
}

// Reads one line again from its file offset and length, line end included, without disturbing the
// sequence of next(): neither position_ nor the file position moves. It works only for a trace
// opened by path.
bool TraceReader::reread(uint64_t offset, uint64_t length, std::size_t line, Call &call, std::string &error) {
    std::string why;
    // An oversized length leaves text empty, which the condition below reports as a failure;
    // nothing of that size is allocated.
    std::string text(length <= kMaxLine + 1 ? static_cast<std::size_t>(length) : 0, '\0');
    if (fd_ < 0 || text.empty() ||
        !read_exactly(fd_, reinterpret_cast<unsigned char *>(text.data()), text.size(), offset) ||
        text.back() != '\n') {
        error = prefix_ + "line " + std::to_string(line) + ": no longer where it was (the trace changed while it was read)";
        return false;
    }
    text.pop_back();
    // parse_call() stamps the call with line_number_, so the number of the reread line is put
    // there for the moment and the reader's own restored afterwards.
    const std::size_t kept = line_number_;
    line_number_ = line;
    const bool ok = parse_call(text, call, why);
    line_number_ = kept;
    if (!ok) error = prefix_ + "line " + std::to_string(line) + ": " + why + " (the trace changed while it was read)";
    return ok;
}

// Loads the whole trace at once. The result owns the block file descriptors; on failure the
// reader's destructor closes them. contents is needed only during this call, as every field has
// been copied by the time it returns.
std::optional<Trace> parse_trace(std::string_view contents, int dir_fd, std::string &error) {
    TraceReader reader;
    if (!reader.open(contents, dir_fd, error)) return std::nullopt;
    Call call;
    int got = 0;
    while ((got = reader.next(call, error)) > 0) reader.trace().calls.push_back(std::move(call));
    if (got < 0) return std::nullopt;
    // The explicit move is needed because trace() is a member of the reader; Trace hands over its
    // descriptors with it, so the reader closes none of them.
    return std::move(reader.trace());
}

std::optional<Trace> read_trace(const char *path, std::string &error) {
    TraceReader reader;
    if (!reader.open(path, error)) return std::nullopt;
    Call call;
    int got = 0;
    while ((got = reader.next(call, error)) > 0) reader.trace().calls.push_back(std::move(call));
    if (got < 0) return std::nullopt;
    return std::move(reader.trace());
}

namespace {

// Compares @p count bytes from two sources a chunk at a time.
template <typename ReadA, typename ReadB>
std::optional<uint64_t> first_different_byte(uint64_t count, ReadA read_a, ReadB read_b) {
    // No larger than the data, so short blocks cost little. With a count of 0 both buffers are
    // empty and the loop, whose step is their size, does not run.
    std::vector<unsigned char> x(static_cast<std::size_t>(std::min<uint64_t>(count, kBlockChunk)));
    std::vector<unsigned char> y(x.size());
    for (uint64_t at = 0; at < count; at += x.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count - at, x.size()));
        const std::span<unsigned char> a(x.data(), n), b(y.data(), n);
        // A failed read on either side gives no result at all, which callers must tell apart from
        // an offset.
        if (!read_a(at, a) || !read_b(at, b)) return std::nullopt;
        if (const auto m = std::mismatch(a.begin(), a.end(), b.begin()); m.first != a.end())
            return at + static_cast<uint64_t>(m.first - a.begin());
    }
    return count;
}

}  // namespace

// Compares only the length both blocks share and returns that length when no byte differs. Blocks
// of 8 and 12 bytes with the same first 8 give 8, so the caller has to compare the counts itself
// to notice the longer one.
std::optional<uint64_t> first_difference(const Trace &ta, const Call &a, const Trace &tb, const Call &b) {
    return first_different_byte(
        std::min(a.count, b.count), [&](uint64_t at, std::span<unsigned char> out) { return ta.read_block_part(a, at, out); },
        [&](uint64_t at, std::span<unsigned char> out) { return tb.read_block_part(b, at, out); });
}

std::optional<uint64_t> first_difference(const Trace &t, const Call &recorded, std::span<const unsigned char> bytes) {
    // Only the recorded side is copied; the bytes in memory are compared where they are.
    std::vector<unsigned char> x(static_cast<std::size_t>(std::min<uint64_t>(std::min<uint64_t>(recorded.count, bytes.size()), kBlockChunk)));
    // The same meaning of the result as above: an offset below this count is a difference, the
    // count itself means the shared part is equal.
    const uint64_t count = std::min<uint64_t>(recorded.count, bytes.size());
    for (uint64_t at = 0; at < count; at += x.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count - at, x.size()));
        if (!t.read_block_part(recorded, at, std::span<unsigned char>(x.data(), n))) return std::nullopt;
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        if (const auto m = std::mismatch(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), from);
            m.first != x.begin() + static_cast<std::ptrdiff_t>(n))
            return at + static_cast<uint64_t>(m.first - x.begin());
    }
    return count;
}

void append_json_string(std::string &out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

void append_base64(std::string &out, std::span<const unsigned char> bytes) {
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and emits them six at a time from the top. "Man" is
        // 0x4D616E, whose groups are 19, 22, 5 and 46, written as TWFu.
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest != 0) {
        // Missing bytes count as zero, which is the form decode_base64() insists on. A lone "M"
        // gives 0x4D0000, groups 19 and 16, written as TQ==.
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// On failure out may hold the bytes decoded so far, so the result must be checked before out is
// used.
bool decode_base64(std::string_view text, std::vector<unsigned char> &out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is recognised only at the end of the last group. A '=' anywhere else is looked
        // up as an ordinary character and fails there.
        const std::size_t pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        int v[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < 4 - pad; ++k) {
            v[k] = kBase64Values[static_cast<unsigned char>(text[i + k])];
            if (v[k] < 0) return false;
        }
        // For TQ== this is 0x4D0000, and the one byte 0x4D is kept. TR== would give the same byte
        // but leaves 0x1000 in the dropped bits, so the test below refuses it: each byte sequence
        // has exactly one accepted spelling.
        const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<unsigned char>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<unsigned char>(bits >> 8));
        if (pad < 1) out.push_back(static_cast<unsigned char>(bits));
        // Canonical only: the bits the padding drops must be zero.
        if ((pad == 1 && (bits & 0xff) != 0) || (pad == 2 && (bits & 0xffff) != 0)) return false;
    }
    return true;
}

// The line end is part of the header: block_file() compares it too, so an id that merely begins
// with the expected one does not match, and data begins right after it.
std::string block_file_header(std::string_view id) { return "vqlink_blocks " + std::string(id) + "\n"; }

// Shows what was passed in, not what came back: for a receive the reply is left out, and for a
// card the resource and type. describe() adds those results.
std::string describe_arguments(const Call &c) {
    std::string out(op_name(c.op));
    switch (c.op) {
    case Op::add:
        out += " type=";
        append_number(out, c.type);
        out += ' ';
        append_quoted(out, c.text);
        break;
    case Op::card:
        out += " index=";
        append_number(out, c.index);
        break;
    case Op::send:
        out += " flag=";
        append_number(out, c.flag);
        out += ' ';
        append_quoted(out, c.text);
        break;
    case Op::receive:
        out += " flag=";
        append_number(out, c.flag);
        out += " format=";
        append_quoted(out, c.format);
        break;
    case Op::strout:
        out += printf_string(" bytes=%u ", c.count);
        append_quoted(out, c.text);
        break;
    case Op::blkin:
    case Op::blkout: out += printf_string(" address=0x%08X bytes=%u", c.address, c.count); break;
    case Op::tmo_enable:
        out += " value=";
        append_number(out, c.number);
        break;
    case Op::abort:
        out += ' ';
        append_quoted(out, c.text);
        break;
    case Op::error_description:
        out += ' ';
        append_number(out, c.number);
        out += ' ';
        append_number(out, c.second);
        break;
    default: break;
    }
    return out;
}

// The full line of a call: handle, operation, arguments, results, then the status after "->".
std::string describe(const Call &c) {
    std::string out = "h=";
    append_number(out, is_global(c.op) ? 0 : c.h);
    out += ' ';
    out += op_name(c.op);
    switch (c.op) {
    case Op::add:
        // The handle is a result of this operation and is shown as 0 unless the call succeeded.
        out += printf_string(" type=%u handle=%d ", static_cast<unsigned>(c.type), c.status == 0 ? static_cast<int>(c.h) : 0);
        append_quoted(out, c.text);
        break;
    case Op::model: out += printf_string(" 0x%08X", static_cast<uint32_t>(c.status)); break;
    case Op::card:
        out += printf_string(" index=%d type=%u ", static_cast<int>(c.index), static_cast<unsigned>(c.type));
        append_quoted(out, c.text);
        break;
    case Op::send:
    case Op::strout:
    case Op::blkin:
    case Op::blkout:
    case Op::tmo_enable:
    case Op::abort:
    // describe_arguments() begins with the operation's name, which is already in out, so that part
    // is cut off.
    case Op::error_description: out += describe_arguments(c).substr(op_name(c.op).size()); break;
    case Op::receive:
        out += " format=" + c.format + ' ';
        append_quoted(out, c.text);
        break;
    case Op::tmo_disable:
        out += " saved=";
        append_number(out, c.number);
        break;
    // The revision is printed only for a status that is not negative; otherwise 0 stands in its
    // place.
    case Op::instr_revision_query: out += printf_string(" revision=%g", c.status >= 0 ? c.revision : 0.0); break;
    default: break;
    }
    out += " -> ";
    // For a model the value kept in status was already printed in hexadecimal above, so 0 is shown
    // here.
    append_number(out, returns_value(c.op) && c.op == Op::model ? 0 : c.status);
    return out;
}

// Writes the line that Parser::call() reads, so a key or condition changed here has to change
// there as well. The text ends with '\n', without which TraceReader::line() would call the trace
// truncated.
std::string json_line(const Call &c, std::string_view block_file_name, std::string_view time) {
    std::string out = "{\"n\":";
    append_number(out, static_cast<int64_t>(c.n));
    out += ",\"op\":\"";
    out += op_name(c.op);
    out += '"';
    auto number = [&out](const char *key, int64_t v) {
        out += ",\"";
        out += key;
        out += "\":";
        append_number(out, v);
    };
    auto text = [&out](const char *key, std::string_view v) {
        out += ",\"";
        out += key;
        out += "\":";
        append_json_string(out, v);
    };
    if (c.op != Op::card && c.op != Op::error_description) number("h", c.h);
    switch (c.op) {
    case Op::add:
        text("resource", c.text);
        number("type", c.type);
        break;
    case Op::card:
        number("index", c.index);
        text("resource", c.text);
        number("type", c.type);
        break;
    case Op::send:
        number("flag", c.flag);
        text("command", c.text);
        break;
    case Op::receive:
        number("flag", c.flag);
        text("format", c.format);
        text("reply", c.text);
        break;
    case Op::strout:
    case Op::abort: text("command", c.text); break;
    case Op::blkin:
    case Op::blkout:
        number("address", c.address);
        number("count", c.count);
        // The file name comes from the caller, since the call itself holds only an index. A block
        // that is not present gets neither "file" nor "data", which the parser accepts as a call
        // without recorded bytes.
        if (c.block.present && c.block.file >= 0) {
            text("file", block_file_name);
            number("offset", static_cast<int64_t>(c.block.offset));
        } else if (c.block.present) {
            out += ",\"data\":\"";
            append_base64(out, c.block.bytes);
            out += '"';
        }
        break;
    case Op::tmo_disable: number("saved", c.number); break;
    case Op::tmo_enable: number("value", c.number); break;
    case Op::error_description:
        number("first", c.number);
        number("second", c.second);
        break;
    case Op::instr_revision_query: {
        // The shortest form that reads back to the same value, whatever the locale.
        char buffer[32];
        // JSON has no spelling for infinity or NaN, and the reader would reject one, so 0 is
        // written instead.
        auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::isfinite(c.revision) ? c.revision : 0.0);
        out += ",\"revision\":";
        out.append(buffer, ec == std::errc{} ? p : buffer);
        break;
    }
    default: break;
    }
    // The key follows returns_value(), as in Parser::call(), which looks for only one of the two.
    number(returns_value(c.op) ? "value" : "status", c.status);
    if (!time.empty()) text("t", time);
    out += "}\n";
    return out;
}

}  // namespace vqtrace
