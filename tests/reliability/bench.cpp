#include "reliability/bench.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "vqscope.h"

namespace vqrel {

// ---- the stand-in's log -------------------------------------------------------------------

std::vector<Op> ops_of(int handle) {
    std::vector<Op> out;
    std::size_t n = vqlinkctl_event_count(handle);
    for (std::size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        out.push_back({e.kind, e.flag, e.format ? e.format : "",
                       e.text ? std::string(e.text, e.length) : std::string(), e.address, e.count,
                       e.result});
    }
    return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added.
static const char *kind_name(vqlinkctl_kind kind) {
    switch (kind) {
    case VQLINKCTL_SEND: return "SEND";
    case VQLINKCTL_RECEIVE: return "RECEIVE";
    case VQLINKCTL_STROUT: return "STROUT";
    case VQLINKCTL_BLKIN: return "BLKIN";
    case VQLINKCTL_BLKOUT: return "BLKOUT";
    case VQLINKCTL_TMO_DISABLE: return "TMO_DISABLE";
    case VQLINKCTL_TMO_ENABLE: return "TMO_ENABLE";
    case VQLINKCTL_CLEAR: return "CLEAR";
    case VQLINKCTL_ABORT: return "ABORT";
    case VQLINKCTL_REVISION: return "REVISION";
    case VQLINKCTL_REMOVE: return "REMOVE";
    }
    return "?";
}

// Gives an operation a name that does not depend on its position. A receive takes the text of the
// query it answers, so it shares the key of that send; other kinds get "@" and their name. The
// index must be below ops.size().
std::string op_key(const std::vector<Op> &ops, std::size_t i) {
    const Op &op = ops[i];
    switch (op.kind) {
    case VQLINKCTL_SEND:
    case VQLINKCTL_STROUT:
        return op.text;
    case VQLINKCTL_RECEIVE:
        // The test comes before the decrement, so the search starts at i - 1, ends after 0 and
        // does not wrap the unsigned index. A send with flag 0 is passed over.
        for (std::size_t j = i; j-- > 0;)
            if (ops[j].kind == VQLINKCTL_SEND && ops[j].flag != 0) return ops[j].text;
        return "@RECEIVE";
    default:
        return std::string("@") + kind_name(op.kind);
    }
}

// The limit counts characters of the input, not of the output, where a newline takes two. A text
// of 10000 letters prints as its first 60 followed by "...(10000 bytes)".
static std::string printable(const std::string &text, std::size_t limit = 60) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            out += '.';
        else
            out += c;
    }
    if (text.size() > limit) out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string describe(const std::vector<Op> &ops) {
    std::ostringstream s;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        s << "  " << (i + 1) << ". " << kind_name(ops[i].kind);
        if (!ops[i].text.empty()) s << " \"" << printable(ops[i].text) << "\"";
        if (ops[i].kind == VQLINKCTL_RECEIVE) s << " fmt \"" << ops[i].format << "\"";
        s << " -> " << ops[i].result << "\n";
    }
    return s.str();
}

// ---- scanf formats ------------------------------------------------------------------------

std::vector<Token> parse_format(const std::string &format) {
    // The result alternates between runs of literal text and fields: "%d,%s" becomes a field 'i',
    // the literal "," and a field 's'. build_reply relies on this order to put values back in
    // place.
    std::vector<Token> tokens;
    // Neighbouring literal characters are joined into one token, so a separator such as ", " is
    // held in one piece.
    auto literal = [&](const std::string &text) {
        if (!tokens.empty() && !tokens.back().is_field)
            tokens.back().literal += text;
        else
            tokens.push_back(Token{false, text, {}});
    };
    for (std::size_t i = 0; i < format.size();) {
        char c = format[i];
        if (c != '%') {
            literal(std::isspace(static_cast<unsigned char>(c)) ? std::string(" ") : std::string(1, c));
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            literal("%");
            i += 2;
            continue;
        }
        ++i;
        // A suppressed field stores nothing for the caller but still consumes input, so it is kept
        // as a field and gets a value in the reply. The width is skipped and not recorded, so
        // nothing here shortens a value to it.
        if (i < format.size() && format[i] == '*') ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        Field f;
        while (i < format.size() && std::strchr("hlLqjzt", format[i])) {
            // Only the short modifier is remembered, because it decides which number is out of
            // range in hostile_variants. The other length modifiers are passed over.
            if (format[i] == 'h') f.half = true;
            ++i;
        }
        // A format that ends inside a conversion yields no token for it.
        if (i >= format.size()) break;
        char conv = format[i++];
        switch (conv) {
        case 'd': case 'i': f.conv = 'i'; break;
        case 'u': f.conv = 'u'; break;
        case 'x': case 'X': case 'o': f.conv = 'x'; break;
        case 'e': case 'f': case 'g': case 'E': case 'G': case 'a': f.conv = 'f'; break;
        case 's': f.conv = 's'; break;
        case 'c': f.conv = 'c'; break;
        case '[': {
            f.conv = '[';
            std::size_t start = i;
            if (i < format.size() && format[i] == '^') ++i;
            // A "]" directly after "[" or "[^" belongs to the set and does not close it, as in
            // scanf: "%[]x]" has the set "]x".
            if (i < format.size() && format[i] == ']') ++i;
            while (i < format.size() && format[i] != ']') ++i;
            // The set keeps a leading "^" but not the closing bracket, which is the form in_set
            // expects.
            f.set = format.substr(start, i - start);
            if (i < format.size()) ++i;
            break;
        }
        default: f.conv = 's'; break;
        }
        tokens.push_back(Token{true, "", f});
    }
    return tokens;
}

bool is_word(const Field &field) { return field.conv == 's' || field.conv == '[' || field.conv == 'c'; }

// Tests one character against a scanf set such as "A-Z0-9" or "^,;". The caret only inverts the
// final answer, so "^,;" refuses a comma and takes a letter.
static bool in_set(const std::string &set, unsigned char c) {
    bool negate = !set.empty() && set[0] == '^';
    std::size_t i = negate ? 1 : 0;
    bool found = false;
    for (; i < set.size(); ++i) {
        // A "-" makes a range only with a character on both sides; as the last character it stands
        // for itself. Adding 2 here and 1 in the loop header moves past all three characters of
        // the range.
        if (i + 2 < set.size() && set[i + 1] == '-') {
            if (c >= static_cast<unsigned char>(set[i]) && c <= static_cast<unsigned char>(set[i + 2])) found = true;
            i += 2;
        } else if (c == static_cast<unsigned char>(set[i])) {
            found = true;
        }
    }
    return negate ? !found : found;
}

// The whole text must fit, since a scan would stop at the first foreign character and leave the
// rest in the reply. Empty text is refused because these conversions need at least one character.
// Numeric fields are not examined: any text that is not empty passes.
bool accepts(const Field &field, const std::string &text) {
    if (text.empty()) return false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (field.conv == 's' && std::isspace(u)) return false;
        if (field.conv == '[' && !in_set(field.set, u)) return false;
    }
    return true;
}

// ---- replies ------------------------------------------------------------------------------

const std::vector<std::string> &vocabulary() {
    // Every keyword an instrument replies with, the channel names first. The identification
    // string makes the channel count 4 wherever a function reads it.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w = {
            "INP1", "INP2", "INP3", "INP4", "CALC1", "CALC2", "CALC3", "CALC4", "REF1", "REF2",
            "REF3", "REF4", "VQAR,VQ7312,1234,3.0,PXI", "EXT", "TTLT0", "TTLT1", "TTLT7", "ECLT0",
            "ECLT1", "STAR", "MAN", "PATT", "IMM", "ARM", "TRIG", "ATR", "BTR", "CAPT", "OPC", "MSS",
            "CONS", "PULS", "REF", "LIM", "PCOM", "NONE", "AC", "AMPL", "AVER", "CAV", "CFR", "CPER",
            "CRMS", "DC", "ENOB", "FEDG", "FOV", "FPR", "FREQ", "FTCR", "FTIM", "HIGH", "LOW", "MAX",
            "MIN", "MID", "NDUT", "NWID", "PDUT", "PER", "PHAS", "PTP", "PWID", "REDG", "ROV", "RPR",
            "RTCR", "RTIM", "SDEV", "SFDR", "SNDR", "SNR", "THD", "TMAX", "TMIN", "MASK", "EDGE",
            "IN", "OUT", "LTH", "GTH", "EQU", "NEQ", "GLIT", "VID", "POS", "NEG", "AUTO", "NORM",
            "SEGM", "SCAL", "ENV", "PDET", "HRES", "FAST", "ETIM", "ZOOM", "HIST", "INT", "REAL",
            "ZERO", "FIRS", "SINC", "MLIN", "MLOG", "IMAG", "RECT", "HAMM", "HANN", "BLAC", "FLAT",
            "ALL", "GATE", "ABS", "REL", "PAL", "NTSC", "SEC", "CLOC", "CLK10", "WIR", "DRIV",
            "BIAS", "ADD", "AVAL", "COPY", "DER", "INV", "MULT", "SUBT", "FTR", "TTR", "MEAS",
            "NOOP"};
        // Repeats are dropped but the order stays, because default_word takes the first word that
        // fits. It also spares discover a second run with the same word.
        std::vector<std::string> unique;
        for (auto &s : w)
            if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
        return unique;
    }();
    return words;
}

// Falls back to "X" when the field takes no word of the vocabulary, as with a set of lower-case
// letters. The fallback itself is not checked against the field.
static std::string default_word(const Field &field) {
    for (const auto &w : vocabulary())
        if (accepts(field, w)) return w;
    return "X";
}

// Values are used up in field order. Missing ones become empty and surplus ones are ignored: the
// tokens of "%d,%s" with the single value "1" give "1,".
std::string build_reply(const std::vector<Token> &tokens, const std::vector<std::string> &values) {
    std::string out;
    std::size_t n = 0;
    for (const Token &t : tokens) {
        if (!t.is_field)
            out += t.literal;
        else
            out += n < values.size() ? values[n++] : std::string();
    }
    return out;
}

// Word choices hold for a query whatever channel or number it names, so that a call with
// other arguments gets the same kind of reply.
static std::string query_shape(const std::string &query) {
    // Channels are replaced before plain numbers; the other way round INP1 and REF1 would become
    // "INP#" and "REF#" and stay distinct. As it is, "TRAC:PRE? INP2" and "TRAC:PRE? REF1" both
    // become "TRAC:PRE? CH".
    static const std::regex channel("(INP|CALC|REF)[0-9]+"), number("[0-9]+");
    return std::regex_replace(std::regex_replace(query, channel, "CH"), number, "#");
}

// Answers one query and appends a Use that records it, so a reply's position in uses is its number
// within the run. A hostile reply takes precedence over a fixed one, and a fixed one over a built
// one.
std::string Script::reply_for(const std::string &query, const std::string &format) {
    Use use{query, format, {}, {}};
    auto tokens = parse_format(format);
    std::size_t n = 0;
    for (const Token &t : tokens) {
        if (!t.is_field) continue;
        if (is_word(t.field)) {
            // The key joins the query's shape, the format and the field's position, with a control
            // character between them so that the parts cannot run together in ordinary text. The
            // position counts numeric fields too.
            std::string id = query_shape(query) + '\x1f' + format + '\x1f' + std::to_string(n);
            auto it = words.find(id);
            use.values.push_back(it != words.end() ? it->second : default_word(t.field));
            use.ids.push_back(id);
        } else {
            use.values.push_back("1");
            // An empty id keeps the positions aligned and tells discover that this field has no
            // word to choose.
            use.ids.push_back("");
        }
        ++n;
    }
    // Taken before the Use is appended, so the first reply of a run has index 0, which is what
    // hostile_at is compared with.
    int index = static_cast<int>(uses.size());
    std::string reply;
    if (index == hostile_at) {
        reply = hostile;
    } else if (auto it = fixed.find(query); it != fixed.end()) {
        reply = it->second;
        // A fixed reply offers no choices, so its ids are blanked and the whole text is stored as
        // one value.
        use.ids.assign(use.ids.size(), "");
        use.values = {reply};
    } else {
        reply = build_reply(tokens, use.values);
    }
    uses.push_back(std::move(use));
    return reply;
}

// Builds malformed replies for one format, starting from values that normally fit it. Variants
// that make no sense for the format are left out, such as bad numbers where it has only words. The
// last part of a variant lists the word fields whose text was replaced, numbered among the fields
// and not among the tokens.
std::vector<Variant> hostile_variants(const std::string &format, const std::vector<std::string> &values) {
    auto tokens = parse_format(format);
    std::vector<Field> fields;
    for (const Token &t : tokens)
        if (t.is_field) fields.push_back(t.field);
    std::vector<std::size_t> words;
    bool numbers = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (is_word(fields[i]))
            words.push_back(i);
        else
            numbers = true;
    }
    std::vector<Variant> out;
    // Builds a reply with each field passed through make. The values are first resized to the
    // field count, so a missing one arrives as an empty string.
    auto each = [&](auto &&make) {
        std::vector<std::string> v = values;
        v.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) v[i] = make(i, fields[i], v[i]);
        return build_reply(tokens, v);
    };
    const std::string long_text(10000, 'A');
    out.push_back({"empty", "", {}});
    out.push_back({"blank", "  \r\n", {}});
    out.push_back({"long_everything", each([&](std::size_t, const Field &, const std::string &) { return long_text; }),
                   words});
    if (!words.empty())
        out.push_back({"long_words", each([&](std::size_t, const Field &f, const std::string &v) {
                           return is_word(f) ? long_text : v;
                       }), words});
    if (numbers) {
        out.push_back({"long_digits", each([&](std::size_t, const Field &f, const std::string &v) {
                           return is_word(f) ? v : std::string(10000, '9');
                       }), {}});
        out.push_back({"non_numeric", each([&](std::size_t, const Field &f, const std::string &v) {
                           return is_word(f) ? v : std::string("abc");
                       }), {}});
        out.push_back({"out_of_range", each([&](std::size_t, const Field &f, const std::string &v) {
                           if (is_word(f)) return v;
                           // The short modifier is tested first, so "%hu" gets 70000, which
                           // exceeds 65535. 1e999 is beyond a double's maximum of about 1.8e308,
                           // and the other large values need more than 32 bits.
                           if (f.half) return std::string("70000");
                           if (f.conv == 'f') return std::string("1e999");
                           if (f.conv == 'u') return std::string("-5");
                           if (f.conv == 'x') return std::string("1FFFFFFFFFF");
                           return std::string("99999999999");
                       }), {}});
        out.push_back({"negative", each([&](std::size_t, const Field &f, const std::string &v) {
                           if (is_word(f)) return v;
                           // -2147483649 is one below the smallest 32-bit signed integer.
                           return std::string(f.half ? "-1" : "-2147483649");
                       }), {}});
        out.push_back({"not_a_number", each([&](std::size_t, const Field &f, const std::string &v) {
                           // For integers, "0x" is a hexadecimal prefix with no digits after it;
                           // the next variant's "+" is likewise a sign without a number.
                           return is_word(f) ? v : std::string(f.conv == 'f' ? "nan" : "0x");
                       }), {}});
        out.push_back({"infinite", each([&](std::size_t, const Field &f, const std::string &v) {
                           return is_word(f) ? v : std::string(f.conv == 'f' ? "-inf" : "+");
                       }), {}});
    }
    out.push_back({"binary", each([&](std::size_t, const Field &, const std::string &) {
                       return std::string("\x01\x7f\x80\xfe\xff\x1b[2J");
                   }), words});
    if (fields.size() > 1) {
        // With more than one field, values must hold at least one element, as the range reads the
        // first. build_reply leaves the others empty but still writes the separators, so "%d,%d"
        // gives "1,".
        std::vector<std::string> first(values.begin(), values.begin() + 1);
        out.push_back({"first_field_only", build_reply(tokens, first), {}});
    }
    bool separators = false;
    for (const Token &t : tokens)
        if (!t.is_field && t.literal.find_first_of(",;") != std::string::npos) separators = true;
    if (separators) {
        // Only the literals are altered, so commas inside a value such as the identification
        // string stay as they are.
        std::vector<Token> swapped = tokens, spaced = tokens;
        for (auto &t : swapped)
            for (char &c : t.literal) c = c == ',' ? ';' : c == ';' ? ',' : c;
        for (auto &t : spaced)
            for (char &c : t.literal) c = (c == ',' || c == ';') ? ' ' : c;
        std::vector<std::string> v = values;
        v.resize(fields.size());
        out.push_back({"wrong_separator", build_reply(swapped, v), {}});
        out.push_back({"blank_separator", build_reply(spaced, v), {}});
    }
    out.push_back({"extra_fields", build_reply(tokens, values) + ",1,2,3,ZZZ", {}});
    const auto &vocab = vocabulary();
    // Makes words that are almost keywords. A change is dropped if it yields nothing new, a word
    // the field cannot take, or another real keyword: cutting "REF1" to "REF" is skipped because
    // "REF" is in the vocabulary. If no word could be changed, there is no variant.
    auto near_miss = [&](const char *name, auto &&change) {
        if (words.empty()) return;
        std::vector<std::string> v = values;
        v.resize(fields.size());
        std::vector<std::size_t> changed;
        for (std::size_t i : words) {
            std::string w = change(v[i]);
            if (w.empty() || w == v[i] || std::find(vocab.begin(), vocab.end(), w) != vocab.end() ||
                !accepts(fields[i], w))
                continue;
            v[i] = w;
            changed.push_back(i);
        }
        if (!changed.empty()) out.push_back({name, build_reply(tokens, v), changed});
    };
    near_miss("lower_case", [](std::string w) {
        for (char &c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return w;
    });
    near_miss("suffix", [](const std::string &w) { return w + "X"; });
    near_miss("truncated", [](const std::string &w) { return w.size() > 1 ? w.substr(0, w.size() - 1) : std::string(); });
    return out;
}

// ---- buffers ------------------------------------------------------------------------------

namespace {

int responder(void *context, int, const char *query, const char *format, char *reply, std::size_t size) {
    auto *script = static_cast<Script *>(context);
    std::string text = script->reply_for(query ? query : "", format ? format : "");
    if (text.size() + 1 > size) text.resize(size - 1);
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return 0;
}

template <class T>
void fill(void *data, std::size_t count, double value) {
    T *p = static_cast<T *>(data);
    for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<T>(value);
}

// The arguments of one call, with buffers sized exactly so that a write past them is caught.
class Buffers {
public:
    Buffers(const Entry &entry, const Args &args, NullAt null_at = {}) {
        std::size_t n = entry.params.size();
        call.ivalue.assign(n, 0);
        call.dvalue.assign(n, 0);
        call.ptr.assign(n, nullptr);
        sizes_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Param &p = entry.params[i];
            if (p.role == Role::Value) {
                auto it = args.find(i);
                call.ivalue[i] = it != args.end() ? it->second : static_cast<long long>(p.init);
                call.dvalue[i] = it != args.end() ? static_cast<double>(it->second) : p.init;
                continue;
            }
            if (null_at && *null_at == i) continue;  // passed as a null pointer
            std::size_t count = p.count ? p.count : 1;
            std::size_t bytes = count * kind_size(p.kind);
            void *data = std::malloc(bytes);
            if (p.role == Role::Out) {
                std::memset(data, kSentinel, bytes);
            } else {
                switch (p.kind) {
                case Kind::Int:
                case Kind::I32: fill<int32_t>(data, count, p.init); break;
                case Kind::UInt: fill<uint32_t>(data, count, p.init); break;
                case Kind::U16: fill<uint16_t>(data, count, p.init); break;
                case Kind::Double: fill<double>(data, count, p.init); break;
                case Kind::Float: fill<float>(data, count, p.init); break;
                case Kind::Char:
                    std::memset(data, 'A', bytes);
                    static_cast<char *>(data)[bytes - 1] = '\0';
                    if (p.text) std::snprintf(static_cast<char *>(data), bytes, "%s", p.text);
                    break;
                default: std::memset(data, static_cast<int>(p.init), bytes); break;
                }
            }
            call.ptr[i] = data;
            sizes_[i] = bytes;
        }
    }
    ~Buffers() {
        for (void *p : call.ptr) std::free(p);
    }
    Buffers(const Buffers &) = delete;
    Buffers &operator=(const Buffers &) = delete;

    std::vector<std::vector<unsigned char>> snapshot() const {
        // Value parameters have no buffer and leave an empty entry, which keeps the indexes in
        // line with entry.params.
        std::vector<std::vector<unsigned char>> out(sizes_.size());
        for (std::size_t i = 0; i < sizes_.size(); ++i)
            if (call.ptr[i]) {
                auto *b = static_cast<const unsigned char *>(call.ptr[i]);
                out[i].assign(b, b + sizes_[i]);
            }
        return out;
    }

    Call call;

private:
    std::vector<std::size_t> sizes_;
};

}  // namespace

// Shows the buffers as they are before any call. No args are needed, because they affect only
// value parameters and not the memory.
std::vector<std::vector<unsigned char>> sentinel_outputs(const Entry &entry) {
    Buffers b(entry, {});
    return b.snapshot();
}

static void register_instrument(uint32_t model) {
    vqlinkctl_config config = vqlinkctl_default_config(model);
    // Small instruments open quickly; the records of the sweep are a few points long.
    config.memory_size = 64u << 10;
    config.block_buffer_addr = 0x8000;
    config.timeout = kTimeout;
    vqlinkctl_register(kResource, &config);
}

Outcome run_hardware(const Entry &entry, uint32_t model, Script &script, std::size_t fail_at, const Args &args,
                     NullAt null_at) {
    vqlinkctl_reset();
    register_instrument(model);
    uint32_t opened = 0;
    int handle = 0;
    Outcome o;
    if (vqscopeM_init(kResource, 0, 0, 2, &opened, &handle) != 0) {
        o.status = -1e9;
        return o;
    }
    vqlinkctl_clear_log(handle);
    vqlinkctl_set_format_responder(handle, responder, &script);
    script.begin_run();
    Buffers b(entry, args, null_at);
    b.call.handle = handle;
    if (fail_at) vqlinkctl_fail_nth(handle, fail_at, kFault);
    o.status = entry.call(b.call);
    o.ops = ops_of(handle);
    o.outputs = b.snapshot();
    o.timeout_disabled = vqlinkctl_timeout_disabled(handle) != 0;
    o.timeout = vqlinkctl_timeout(handle);
    o.operations = vqlinkctl_operation_count(handle);
    o.uses = script.uses;
    vqlinkctl_set_format_responder(handle, nullptr, nullptr);
    return o;
}

Outcome run_simulated(const Entry &entry, const Args &args, NullAt null_at) {
    int handle = -1;
    Outcome o;
    if (vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &handle) != 1) {
        o.status = -1e9;
        return o;
    }
    Buffers b(entry, args, null_at);
    b.call.handle = handle;
    o.status = entry.call(b.call);
    o.outputs = b.snapshot();
    return o;
}

Outcome run_free(const Entry &entry, const Args &args, NullAt null_at) {
    vqlinkctl_reset();
    register_instrument(0x12000201u);
    Outcome o;
    Buffers b(entry, args, null_at);
    o.status = entry.call(b.call);
    o.outputs = b.snapshot();
    if (int handle = vqlinkctl_handle(kResource)) o.ops = ops_of(handle);
    return o;
}

bool free_call_opened() { return vqlinkctl_add_interface_type(kResource) != -1; }

namespace {

bool write_all(int fd, const void *data, std::size_t size) {
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string how_it_ended(int wstatus) {
    if (WIFSIGNALED(wstatus))
        return "killed by signal " + std::to_string(WTERMSIG(wstatus)) + " (" + strsignal(WTERMSIG(wstatus)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(wstatus)) +
           " before answering (a sanitizer's report above says why)";
}

}  // namespace

std::vector<ChildAnswer> in_children(std::size_t count, const std::function<std::string(std::size_t)> &call) {
    std::vector<ChildAnswer> out(count);
    std::size_t next = 0;
    while (next < count) {
        int fds[2];
        if (pipe(fds) != 0) {
            out[next++].death = "no pipe: " + std::string(std::strerror(errno));
            continue;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            out[next++].death = "no fork: " + std::string(std::strerror(errno));
            continue;
        }
        if (pid == 0) {
            close(fds[0]);
            // Each answer goes out framed by its length as soon as it is given, so that the
            // parent knows which call a death interrupted.
            for (std::size_t i = next; i < count; ++i) {
                const std::string answer = call(i);
                const uint64_t size = answer.size();
                if (!write_all(fds[1], &size, sizeof size) || !write_all(fds[1], answer.data(), answer.size()))
                    _exit(3);
            }
            // No exit handlers: the test framework and the leak check belong to the parent.
            _exit(0);
        }
        close(fds[1]);
        std::string got;
        char chunk[4096];
        for (;;) {
            ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n > 0) {
                got.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // end of file: the child has exited or closed its end
        }
        close(fds[0]);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        std::size_t at = 0;
        while (next < count && got.size() - at >= sizeof(uint64_t)) {
            uint64_t size = 0;
            std::memcpy(&size, got.data() + at, sizeof size);
            if (got.size() - at - sizeof size < size) break;
            out[next++].answer = got.substr(at + sizeof size, size);
            at += sizeof size + size;
        }
        const bool finished = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
        if (next < count && !finished) out[next++].death = how_it_ended(wstatus);
        else if (next < count) out[next++].death = "the child stopped answering";
    }
    return out;
}

// Reply numbers for a hostile run go from 0 to one less than this.
std::size_t Discovery::receives() const { return clean.uses.size(); }

const Discovery &discover(const Entry &entry, uint32_t model) {
    // References into a std::map stay valid when more entries are added, so callers may keep the
    // returned one.
    static std::map<std::pair<std::string, uint32_t>, Discovery> cache;
    auto key = std::make_pair(std::string(entry.name), model);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Discovery d;
    for (const auto &[q, r] : entry.replies) d.script.fixed[q] = r;
    // A function returning a double has no error range to test, so any result of it counts as
    // good.
    auto good = [&](const Outcome &o) { return entry.returns_double || o.status >= 0; };
    // Reach first: a word that leads further, into a reply not yet chosen, is kept even when
    // that reply still fails; the next round chooses it. The longest successful set of words
    // seen is the answer.
    auto better = [&](const Outcome &a, const Outcome &b) {
        if (a.operations != b.operations) return a.operations > b.operations;
        return good(a) && !good(b);
    };
    std::map<std::string, std::string> best_words;
    std::size_t best_good = 0;
    bool any_good = false;
    // The search itself follows the furthest run, while this keeps the words of the longest good
    // one. After a good run of 6 operations and a failing one of 9, best moves to the second but
    // best_words stays with the first. It copies the words now in the script, so it must be called
    // before they change again.
    auto remember = [&](const Outcome &o) {
        if (good(o) && (!any_good || o.operations > best_good)) {
            any_good = true;
            best_good = o.operations;
            best_words = d.script.words;
        }
    };
    Outcome best = run_hardware(entry, model, d.script);
    remember(best);
    // Each round tries every word of every word field the best run so far reads, keeping a word
    // that makes the call succeed or go further; rounds repeat while anything improves, since
    // a later reply may decide whether an earlier word can take the longer path.
    for (int round = 0; round < 6; ++round) {
        // The fields are copied out before the trials, because best is replaced while they are
        // being worked through. Replies first reached in this round are picked up in the next one.
        std::vector<std::pair<std::string, Field>> fields;
        std::set<std::string> listed;
        for (const auto &use : best.uses) {
            auto tokens = parse_format(use.format);
            std::size_t n = 0;
            for (const Token &t : tokens) {
                if (!t.is_field) continue;
                // A query sent twice lists its field once, and blank ids, from numbers and fixed
                // replies, are left out.
                if (n < use.ids.size() && !use.ids[n].empty() && listed.insert(use.ids[n]).second)
                    fields.emplace_back(use.ids[n], t.field);
                ++n;
            }
        }
        bool improved = false;
        for (const auto &[id, field] : fields) {
            auto it = d.script.words.find(id);
            std::string current = it != d.script.words.end() ? it->second : default_word(field);
            for (const auto &w : vocabulary()) {
                if (w == current || !accepts(field, w)) continue;
                d.script.words[id] = w;
                Outcome o = run_hardware(entry, model, d.script);
                // The field could take this word and yet the call failed, so the field is recorded
                // as one whose word matters to the driver.
                if (!good(o)) d.keyword_fields.insert(id);
                remember(o);
                // The comparison is strict: a run that is merely as good keeps the earlier word
                // and does not cause another round.
                if (better(o, best)) {
                    best = std::move(o);
                    current = w;
                    improved = true;
                }
            }
            // The trials overwrote this entry, so the winning word is put back before the next
            // field is tried.
            d.script.words[id] = current;
        }
        if (!improved) break;
    }
    // If nothing ever succeeded, the words of the furthest run stay in place.
    if (any_good) d.script.words = best_words;
    // The last trial may have used other words, so the reference run is made anew with the final
    // choice.
    d.clean = run_hardware(entry, model, d.script);
    return cache.emplace(key, std::move(d)).first->second;
}

// The result can serve as a key in Args; -1 means the entry has no parameter of that name.
int param_index(const Entry &entry, const std::string &name) {
    for (std::size_t i = 0; i < entry.params.size(); ++i)
        if (name == entry.params[i].name) return static_cast<int>(i);
    return -1;
}

static std::string hex(const std::vector<unsigned char> &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < bytes.size() && i < 16; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    if (bytes.size() > 16) s += "...";
    return s;
}

// Returns a description of the output buffers that a failed call changed, or an empty string if
// there is nothing to report. Both outcomes must come from runs that opened, since their outputs
// are indexed by parameter.
std::string check_outputs(const Entry &entry, const Outcome &clean, const Outcome &failed,
                          std::size_t replies_read) {
    if (entry.untouched == Untouched::None) return {};
    auto base = sentinel_outputs(entry);
    std::string problems;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const Param &p = entry.params[i];
        if (p.role != Role::Out && p.role != Role::InOut) continue;
        // Outputs listed in partial are exempt, whatever they contain.
        if (std::find(entry.partial.begin(), entry.partial.end(), p.name) != entry.partial.end()) continue;
        if (failed.outputs[i] == base[i]) continue;
        // In Auto mode a changed output is accepted once a reply has been read, provided it holds
        // exactly what the clean run delivered. Any other content is reported.
        if (entry.untouched == Untouched::Auto && replies_read > 0 && failed.outputs[i] == clean.outputs[i])
            continue;
        problems += std::string("output '") + p.name + "' changed to " + hex(failed.outputs[i]) +
                    " (caller's " + hex(base[i]) + ", clean run " + hex(clean.outputs[i]) + "); ";
    }
    return problems;
}

std::string model_name(uint32_t model) {
    // The text needs 11 characters with its final zero: "0x" and eight digits for a 32-bit value.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", model);
    return text;
}

}  // namespace vqrel

// Under AddressSanitizer a hostile preamble may ask for a record of many gigabytes; the test
// machine grants at most 2 GiB to one allocation, so that such a request fails quickly and the
// driver reports -903, as it would where memory runs out. Options in ASAN_OPTIONS still apply.
extern "C" const char *__asan_default_options() {
    // The first option makes a refused request return null instead of ending the program. The
    // sanitizer's runtime looks this function up by name, which is why it has C linkage.
    return "allocator_may_return_null=1:max_allocation_size_mb=2048";
}
