// bench.hpp - runs registry entries on stand-in instruments: made-up replies that fit each
// receive's format, injected failures, hostile replies, and what the call left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reliability/registry.hpp"
#include "vqlink_control.h"

namespace vqrel {

// The status every injected failure carries: distinct from anything the driver or the stand-in
// produce on their own.
inline constexpr int kFault = -7777;

// Byte every output buffer is filled with before a call.
inline constexpr unsigned char kSentinel = 0xA5;

struct Op {
    vqlinkctl_kind kind;
    int flag;
    std::string format;
    std::string text;
    uint32_t address;
    uint32_t count;
    int result;
};

std::vector<Op> ops_of(int handle);
// What identifies op @p i: the text of a command, the query a reply answers, or "@KIND".
std::string op_key(const std::vector<Op> &ops, std::size_t i);
std::string describe(const std::vector<Op> &ops);

// ---- scanf formats --------------------------------------------------------------------------

struct Field {
    char conv = 0;    // 'i' signed, 'u' unsigned, 'x' hex, 'f' real, 's' word, '[' set, 'c'
    bool half = false;  // "%hu" / "%hd"
    std::string set;  // the scan set of '['
};
struct Token {
    bool is_field = false;
    std::string literal;  // separators between fields
    Field field;
};
std::vector<Token> parse_format(const std::string &format);
bool is_word(const Field &field);
bool accepts(const Field &field, const std::string &text);

// ---- replies --------------------------------------------------------------------------------

// The replies of one run. Numbers read as 1; each word field has a word of its own, chosen by
// the discovery below; fixed answers come from the registry entry. One receive may be given a
// hostile reply instead.
class Script {
public:
    struct Use {
        std::string query;
        std::string format;
        std::vector<std::string> values;  // the field values of the normal reply
        std::vector<std::string> ids;     // word field ids, parallel to values ("" for numbers)
    };

    std::map<std::string, std::string> fixed;
    std::map<std::string, std::string> words;
    int hostile_at = -1;
    std::string hostile;

    std::vector<Use> uses;  // the receives answered in the current run, in order

    std::string reply_for(const std::string &query, const std::string &format);
    void begin_run() { uses.clear(); }
};

// The normal reply for a format with the given field values.
std::string build_reply(const std::vector<Token> &tokens, const std::vector<std::string> &values);

struct Variant {
    std::string name;
    std::string reply;
    std::vector<std::size_t> garbage;  // word fields given a value that is no keyword
};
// Replies that do not fit: empty, over-long words, missing fields, wrong separators, non-numeric
// numbers, numbers out of range, binary bytes and near-miss keywords.
std::vector<Variant> hostile_variants(const std::string &format, const std::vector<std::string> &values);

// ---- running entries ------------------------------------------------------------------------

struct Outcome {
    double status = 0;
    std::vector<Op> ops;
    std::vector<std::vector<unsigned char>> outputs;  // every pointer parameter after the call
    bool timeout_disabled = false;
    int32_t timeout = 0;
    std::size_t operations = 0;
    std::vector<Script::Use> uses;
    bool failed() const { return status < 0; }
};

// Argument values replacing the entry's defaults, by parameter index.
using Args = std::map<std::size_t, long long>;

inline constexpr int32_t kTimeout = 2000;  // the reply time-out every instrument starts with

// Parameter index passed as a null pointer in place of its buffer (none by default).
using NullAt = std::optional<std::size_t>;

// One call on a freshly opened stand-in instrument of @p model; @p fail_at > 0 makes that
// operation (counted from 1 after opening) fail with kFault.
Outcome run_hardware(const Entry &entry, uint32_t model, Script &script, std::size_t fail_at = 0,
                     const Args &args = {}, NullAt null_at = {});
// One call on a simulated instrument opened afresh.
Outcome run_simulated(const Entry &entry, const Args &args = {}, NullAt null_at = {});
// One call of a function without a handle, with a stand-in instrument registered under
// kResource (so that opening a hardware resource finds one); ops are that instrument's, and
// none when it was never opened.
Outcome run_free(const Entry &entry, const Args &args = {}, NullAt null_at = {});
// Whether the call of run_free opened the stand-in instrument.
bool free_call_opened();

inline constexpr char kResource[] = "PXI0::9::INSTR";

// ---- calls that may crash ---------------------------------------------------------------

// The answer of one call made in a child process: what the call returned, or how the child
// died making it (a signal, a sanitizer's exit).
struct ChildAnswer {
    std::optional<std::string> answer;
    std::string death;
};
// Makes @p call(0) .. @p call(count - 1) in child processes, in order, and hands back each
// answer. A child that dies takes only the call it was making with it; the next child goes on
// with the call after that one, so a crash costs one answer, not the rest.
std::vector<ChildAnswer> in_children(std::size_t count, const std::function<std::string(std::size_t)> &call);

// A clean run with the replies that take the longest successful path, found by trying every
// keyword for each word field. Cached per entry and model.
struct Discovery {
    Script script;
    Outcome clean;
    std::set<std::string> keyword_fields;  // word fields where some word makes the call fail
    std::size_t receives() const;
};
const Discovery &discover(const Entry &entry, uint32_t model);

// Index of parameter @p name in @p entry, or -1.
int param_index(const Entry &entry, const std::string &name);
// Whether output @p index may be left changed by a failure after @p replies_read replies.
std::string check_outputs(const Entry &entry, const Outcome &clean, const Outcome &failed,
                          std::size_t replies_read);
// Sentinel snapshot of the outputs before any call.
std::vector<std::vector<unsigned char>> sentinel_outputs(const Entry &entry);

std::string model_name(uint32_t model);
const std::vector<std::string> &vocabulary();

// Sleeps the driver asked for in this process (the sweep binary replaces usleep).
unsigned long long slept_microseconds();

}  // namespace vqrel
