// dispatch.hpp - the pattern every public function follows, written once.
//
// A public function reads like its row in the command tables:
//
//     int vqscopeM_single_trigger_holdoff(int handle, double holdoff) {
//         vq::Instrument ins(handle);
//         if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_holdoff, holdoff);
//         return ins.send("TRIG:HOLD %lg", holdoff);
//     }
//
// A function with outputs names them where it makes its Instrument, so that a null among them is
// refused (-220) in this one place before anything else happens:
//
//     int vqscopeM_single_trigger_holdoff_query(int handle, double *holdoff) {
//         vq::Instrument ins(handle, holdoff);
//         if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_holdoff_query, holdoff);
//         return ins.query("TRIG:HOLD?", "%lg", holdoff);
//     }
//
// and an aggregate of other public functions names every output of its steps (vq::Steps).
//
// Instrument holds the handle's session lock for its whole life (core/session.hpp), looks up
// the model code and its profile (on every call, nothing is cached), send/query talk to
// the I/O library, queries read into temporaries and write the caller's outputs only when the
// read succeeded, and every text reply is bounded to the 256-byte buffers of the interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/formats.hpp"
#include "core/models.hpp"
#include "core/session.hpp"
#include "vqlink.h"
#include "vqlink_operations.hpp"
#include "vqscope_types.h"

namespace vq {

inline constexpr int kOk = VQSCOPE_SUCCESS;
inline constexpr int kErrOpen = VQSCOPE_ERROR_OPEN;
inline constexpr int kErrRange = VQSCOPE_ERROR_OUT_OF_RANGE;
inline constexpr int kErrKeyword = VQSCOPE_ERROR_NO_KEYWORD;
inline constexpr int kErrMemory = VQSCOPE_ERROR_NO_MEMORY;
inline constexpr uint32_t kSimModel = VQSCOPE_MODEL_SIMULATED;
inline constexpr std::size_t kTextSize = VQSCOPE_TEXT_SIZE;

// ---- the I/O library ------------------------------------------------------------------

// Operations of libvqlink.so, resolved by name on first use so that the driver loads (and
// simulated instruments work) where no I/O library is installed. The one list of them, shared
// with the trace library.
using Link = vqlink::Operations;

inline bool is_simulated_handle(int handle) { return static_cast<uint32_t>(handle) < 32u; }

// Model code of a handle: the simulated code below 32, else the I/O library's (0 without one).
uint32_t model_of(int handle);

// The instrument's revision (vqlink_instr_revision_query); -1 without the I/O library. For a
// caller that has no Instrument and must not ask for the model code.
int revision(int handle, float *out);

// ---- command texts, checked where they are written -------------------------------------

// Templates of settings and queries without arguments; with arguments, the template's type
// follows from them (core/formats.hpp checks each conversion against its argument).
using SetText = fmt::Setting<>;
using QueryText = fmt::Question<>;

void raw_command_must_end_in_a_line_feed();  // never defined: compile-time error

// A fixed command sent as raw bytes ("*RST;*CLS\n"); the length counts the line feed.
struct RawText {
    consteval RawText(const char *s) : text(s), length(0) {  // NOLINT: implicit on purpose
        while (s[length]) ++length;
        if (length == 0 || s[length - 1] != '\n') raw_command_must_end_in_a_line_feed();
    }
    const char *text;
    uint32_t length;
};

// A query template with its arguments: q("VOLT%d:RANG:PTP?", input).
template <class... A>
struct Query {
    const char *format;  // checked against A when q() built it
    std::tuple<A...> args;
};
template <class... A>
Query<A...> q(fmt::Question<std::type_identity_t<A>...> format, A... args) {
    return Query<A...>{format.text, std::tuple<A...>(args...)};
}

// ---- keyword tables -------------------------------------------------------------------

// A {code, keyword} row of a setting's table. Tables are constexpr arrays; the fallback
// keyword of a setter, where it has one, is stated beside its table.
struct Keyword {
    int code;
    const char *word;
};

// Keyword of a code, or null when the table has no such code.
const char *keyword_of(std::span<const Keyword> table, int code);
// Code of a keyword (exact, case-sensitive, whole string); false when none matches.
bool code_of(std::span<const Keyword> table, const char *word, int *code);

// A keyword setting in both directions: the setter sends word(code), the query reads its reply
// through the same rows (Instrument::query_keyword). `fallback` is the word sent for a code
// outside the rows; a set without one (null) has its setter refuse such a code.
template <std::size_t N>
struct Keywords {
    Keyword rows[N];
    const char *fallback = nullptr;

    // The word of @p code: its row's, else the fallback (null where there is none).
    constexpr const char *word(int code) const {
        for (const Keyword &row : rows)
            if (row.code == code) return row.word;
        return fallback;
    }
    // The code of @p word; false (output untouched) when no row has it.
    bool code(const char *word, int *out) const { return code_of(rows, word, out); }
    constexpr std::span<const Keyword> table() const { return rows; }
};
// Spelled out for compilers without deduction for aggregates.
template <std::size_t N>
Keywords(const Keyword (&)[N], const char *) -> Keywords<N>;
template <std::size_t N>
Keywords(const Keyword (&)[N]) -> Keywords<N>;

// Tables indexed by code 0..N-1 (the name tables): -220 / -902 as the conversions return.
int index_to_keyword(std::span<const char *const> table, int code, char *out);
int keyword_to_index(std::span<const char *const> table, const char *word, int *code);

// A keyword read from a reply, bounded to the 256-byte local buffer of the interface.
struct Word {
    static constexpr fmt::Kind format_kind = fmt::Kind::kWord;
    char text[kTextSize] = {};
    bool operator==(const char *other) const { return std::strcmp(text, other) == 0; }
};

// A converted keyword argument ("INP1", "TTLT0", ...), at most five characters.
struct Name {
    static constexpr fmt::Kind format_kind = fmt::Kind::kText;
    char text[16] = {};
    const char *c_str() const { return text; }
};
int channel_name(int channel, Name &name);          // -220 outside 0..11
int trigger_source_name(int code, Name &name);      // -220 outside 0..18
int trigger_output_name(int code, Name &name);      // -220 outside 0..9
int output_source_name(int code, Name &name);       // -220 outside 0..11
int measurement_name(int code, Name &name);         // -220 outside 0..40
int input_number(int channel);                      // 1..4, never fails

// ---- the instrument --------------------------------------------------------------------

template <class T>
inline constexpr bool is_reply_value =
    std::is_arithmetic_v<T> && !std::is_same_v<std::remove_cv_t<T>, char>;
// A reply field: a number, or a word bounded to 255 characters ("%255s", "%255[^,]").
template <class T>
inline constexpr bool is_reply_field = is_reply_value<T> || std::is_same_v<T, Word>;

// Whether any pointer among the arguments is null (values are never null).
template <class T>
constexpr bool is_null(T v) {
    if constexpr (std::is_pointer_v<T>) return v == nullptr;
    else return false;
}
template <class... A>
constexpr bool any_null(A... a) { return (is_null(a) || ...); }

class Instrument {
public:
    // The lock is taken before anything is asked of the I/O library, the model code included.
    //
    // The function's outputs come with the handle (every one its description does not allow
    // to be null): when one is null the call is refused before the lock, the model code and
    // any I/O, and every operation below answers -220 without doing anything, so no path of
    // the function can send a command or write through the pointer.
    template <class... O>
    explicit Instrument(int handle, O *...outputs)
        : handle_(handle),
          refused_(any_null(outputs...)),
          hold_(refused_ ? Hold() : Hold(handle)),
          model_(refused_ ? 0u : model_of(handle)),
          profile_(&profile_of(model_)) {}

    int handle() const { return handle_; }
    uint32_t model() const { return model_; }
    bool simulated() const { return !refused_ && model_ == kSimModel; }
    // -220 when a null output refused the call, else 0.
    int refusal() const { return refused_ ? kErrRange : kOk; }
    // The status of a path that asks nothing of the instrument and writes nothing: 0, or -220
    // for a refused call.
    int nothing_to_do() const { return refusal(); }
    // Writes an output the instrument is not asked for (a source without a level reads 0).
    template <class T, class V>
    int put(T *out, V value) const {
        if (refused_ || out == nullptr) return kErrRange;
        *out = static_cast<T>(value);
        return kOk;
    }
    // A step through another public function (reading into locals the caller then turns into
    // its outputs), or -220 without it for a refused call.
    template <class F>
    int step(F &&f) const {
        return refused_ ? kErrRange : f();
    }
    // The simulator's twin of a function, with the same refusal of a null pointer (-220) as the
    // hardware path, since the twins write through every pointer they are given. Functions whose
    // arrays may be null call their twin directly.
    template <class R, class... P, class... A>
    int twin(R (*fn)(P...), A... args) const {
        static_assert(sizeof...(P) == sizeof...(A), "the twin takes the function's arguments");
        if (refused_ || any_null(args...)) return kErrRange;
        return fn(args...);
    }
    // What the driver knows about the model (core/models.hpp).
    const Profile &profile() const { return *profile_; }

    // A setting: vqlink_send(handle, 0, template, args...).
    template <class... A>
    int send(fmt::Setting<std::type_identity_t<A>...> format, A... args) const {
        if (refused_) return kErrRange;
        const Link *io = library();
        if (!io) return kErrOpen;
        return io->send(handle_, 0, format.text, pass(args)...);
    }

    // The send of a query: vqlink_send(handle, 1, template, args...).
    template <class... A>
    int ask(fmt::Question<std::type_identity_t<A>...> format, A... args) const {
        return ask_text(format.text, args...);
    }

    // Reads one reply. The values are read into copies of the outputs, which are written back
    // only when the read succeeds, so a failed read leaves the caller's outputs untouched. Words
    // among the fields (a Word each, "%255s" or "%255[...]") are terminated whatever the read
    // left in them, so a reply that mixes words and numbers needs nothing of its own.
    template <class... O>
    int receive(fmt::Reply<std::type_identity_t<O>...> format, O *...out) const {
        static_assert((is_reply_field<O> && ...), "a text reply goes through receive_text");
        if (refused_ || any_null(out...)) return kErrRange;
        const Link *io = library();
        if (!io) return kErrOpen;
        std::tuple<O...> values{*out...};
        int status = std::apply(
            [&](auto &...v) { return io->receive(handle_, 1, format.text, field(v)...); }, values);
        std::apply([](auto &...v) { (terminate(v), ...); }, values);
        if (status >= 0) write_back(values, std::tuple<O *...>(out...), std::index_sequence_for<O...>{});
        return status;
    }

    // A query and its reply. A null output is refused with -220 before anything is sent.
    template <class... O>
    int query(QueryText format, fmt::Reply<std::type_identity_t<O>...> reply, O *...out) const {
        if (any_null(out...)) return kErrRange;
        int status = ask(format);
        if (status < 0) return status;
        return receive(reply, out...);
    }
    template <class... A, class... O>
    int query(const Query<A...> &question, fmt::Reply<std::type_identity_t<O>...> reply, O *...out) const {
        if (any_null(out...)) return kErrRange;
        int status = ask_with(question);
        if (status < 0) return status;
        return receive(reply, out...);
    }

    // Reads a text reply into a local 256-byte buffer and copies it to @p out on success.
    // The format must bound the field to 255 characters ("%255[ -~]", "%255s").
    int receive_text(fmt::Reply<Word> format, char *out) const;
    int query_text(QueryText format, fmt::Reply<Word> reply, char *out) const {
        if (out == nullptr) return kErrRange;
        int status = ask(format);
        if (status < 0) return status;
        return receive_text(reply, out);
    }
    template <class... A>
    int query_text(const Query<A...> &question, fmt::Reply<Word> reply, char *out) const {
        if (out == nullptr) return kErrRange;
        int status = ask_with(question);
        if (status < 0) return status;
        return receive_text(reply, out);
    }

    // A keyword reply ("%255s" into a 256-byte buffer).
    int receive_word(Word &word) const;
    int query_word(QueryText format, Word &word) const {
        int status = ask(format);
        if (status < 0) return status;
        return receive_word(word);
    }
    template <class... A>
    int query_word(const Query<A...> &question, Word &word) const {
        int status = ask_with(question);
        if (status < 0) return status;
        return receive_word(word);
    }

    // A keyword reply converted through a {code, keyword} table: -902 (output untouched) when
    // it matches none; otherwise the receive's status.
    template <class... A>
    int query_keyword(const Query<A...> &question, std::span<const Keyword> table, int *code) const {
        if (code == nullptr) return kErrRange;
        Word word;
        int status = query_word(question, word);
        if (status < 0) return status;
        return code_of(table, word.text, code) ? status : kErrKeyword;
    }
    int query_keyword(QueryText format, std::span<const Keyword> table, int *code) const {
        return query_keyword(q(format), table, code);
    }
    template <class... A, std::size_t N>
    int query_keyword(const Query<A...> &question, const Keywords<N> &set, int *code) const {
        return query_keyword(question, set.table(), code);
    }
    template <std::size_t N>
    int query_keyword(QueryText format, const Keywords<N> &set, int *code) const {
        return query_keyword(q(format), set.table(), code);
    }

    // A keyword reply converted by a name-table conversion (vqscopeM_channel_string_to_int and
    // the like), whose status is the result: -902 with the output untouched for no match.
    template <class... A>
    int query_converted(const Query<A...> &question, int (*convert)(const char *, int *), int *out) const {
        if (out == nullptr) return kErrRange;
        Word word;
        int status = query_word(question, word);
        if (status < 0) return status;
        return convert(word.text, out);
    }
    int query_converted(QueryText format, int (*convert)(const char *, int *), int *out) const {
        return query_converted(q(format), convert, out);
    }

    // A fixed command as raw bytes: vqlink_strout(handle, text, length).
    int strout(RawText command) const;

    template <class... A>
    int ask_with(const Query<A...> &question) const {
        return std::apply([&](auto... a) { return ask_text(question.format, a...); }, question.args);
    }

    // ---- the other operations of the I/O library (-1 without it) ----
    int block_in(uint32_t address, uint32_t bytes, void *out) const;
    int block_out(uint32_t address, uint32_t bytes, const void *in) const;
    // What a download is planned by: the download buffer's size and the largest block transfer.
    int download_sizes(uint32_t *buffer, uint32_t *maximum_transfer) const;
    // What an upload is planned by: the block buffer's address, the largest block transfer and
    // the upload buffer's size, asked in that order.
    int upload_sizes(uint32_t *address, uint32_t *maximum_transfer, uint32_t *buffer) const;
    // Aborts what the instrument is doing, with @p command ("ABOR").
    int abort(SetText command) const;
    int clear() const;
    int revision(float *out) const { return refused_ ? kErrRange : vq::revision(handle_, out); }
    // Switches the reply time-out off, saving it, and back on (TimeoutSuspended does both).
    int timeout_disable(int32_t *saved) const;
    int timeout_enable(int32_t saved) const;

private:
    // The loaded I/O library (core/link.hpp), or null: only the spine calls it.
    static const Link *library();

    // The send of a query whose template has been checked.
    template <class... A>
    int ask_text(const char *format, A... args) const {
        if (refused_) return kErrRange;
        const Link *io = library();
        if (!io) return kErrOpen;
        return io->send(handle_, 1, format, pass(args)...);
    }

    // Reply fields as the I/O library writes them.
    template <class T>
    static T *field(T &value) { return &value; }
    static char *field(Word &word) { return word.text; }
    template <class T>
    static void terminate(T &) {}
    static void terminate(Word &word) { word.text[kTextSize - 1] = '\0'; }

    // Arguments go through C varargs as the template expects them.
    static const char *pass(const Name &name) { return name.text; }
    template <class T>
    static T pass(T value) { return value; }

    template <class Values, class Outputs, std::size_t... I>
    static void write_back(const Values &values, const Outputs &out, std::index_sequence<I...>) {
        ((*std::get<I>(out) = std::get<I>(values)), ...);
    }

    int handle_;
    bool refused_;
    Hold hold_;
    uint32_t model_;
    const Profile *profile_;
};

// An aggregate of other public functions: one lock over every step, and every output of every
// step checked before the first, so that a null among them is refused before any I/O rather
// than by the step that writes it, after the earlier steps have talked to the instrument.
class Steps {
public:
    template <class... O>
    explicit Steps(int handle, O *...outputs)
        : refused_(any_null(outputs...)), hold_(refused_ ? Hold() : Hold(handle)) {}

    // The steps in order (vq::in_order), or -220 without any of them for a refused call.
    template <class... Step>
    int in_order(Step &&...steps) const;
    int refusal() const { return refused_ ? kErrRange : kOk; }

private:
    bool refused_;
    Hold hold_;
};

// Switches the reply time-out off for a long operation and restores it on every exit path.
class TimeoutSuspended {
public:
    explicit TimeoutSuspended(const Instrument &ins);
    ~TimeoutSuspended() { restore(); }
    TimeoutSuspended(const TimeoutSuspended &) = delete;
    TimeoutSuspended &operator=(const TimeoutSuspended &) = delete;

    // Status of the disable; negative when the time-out could not be switched off.
    int status() const { return status_; }
    // Restores the saved time-out now; returns the enable's status (0 when nothing to do).
    int restore();

private:
    const Instrument &ins_;
    int status_;
    int32_t saved_ = 0;
    bool active_ = false;
};

// The steps of an aggregate, in order: stops at the first negative status and returns it,
// else the status of the last step.
template <class... Step>
int in_order(Step &&...steps) {
    int status = kOk;
    (void)((status = steps(), status >= 0) && ...);
    return status;
}

template <class... Step>
int Steps::in_order(Step &&...steps) const {
    return refused_ ? kErrRange : vq::in_order(std::forward<Step>(steps)...);
}

// Copies a NUL-terminated text of at most kTextSize - 1 characters into a caller's buffer.
void copy_text(char *out, const char *text);

// A record point given as a double: truncated toward zero to a 64-bit integer whose low 32 bits
// are the point. A value that is not a finite number within 64 bits has no such integer: 0,
// where a bare conversion would be undefined.
uint32_t point_from(double value);

}  // namespace vq
