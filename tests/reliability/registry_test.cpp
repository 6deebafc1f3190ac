// registry_test.cpp - four checks run over every entry of the generated registry, each entry
// its own test case:
//
//   FaultSweep     every I/O operation of a call fails in turn: the injected status comes
//                  back, nothing more is sent, outputs keep the caller's values where the
//                  contract says so, a switched-off reply time-out is switched on again.
//   HostileReplies every reply of a call is replaced in turn by replies that do not fit:
//                  the call fails or gives a documented result, never writes past a buffer,
//                  never leaves an output half-written.
//   BadArguments   codes and channel indexes outside their tables are refused with their
//                  status before anything is sent, on instruments and on simulated handles.
//   NullOutputs    every output the description does not allow to be null, passed as null
//                  in turn: -220, nothing sent, the other outputs untouched, on every model,
//                  on a simulated handle and on every code of each code argument (functions
//                  without a handle: once per code). The calls run in child processes, so a
//                  crash fails the call that made it, named, and the others still run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "reliability/bench.hpp"
#include "reliability/registry.hpp"
#include "vqlink_control.h"
#include "vqscope.h"

namespace {

using vqrel::Discovery;
using vqrel::Entry;
using vqrel::Outcome;

struct Totals {
    std::size_t functions = 0;
    std::size_t fault_points = 0;
    std::size_t hostile_replies = 0;
    std::size_t rejected = 0;
    std::size_t null_functions = 0;
    std::size_t null_outputs = 0;
    std::size_t null_calls = 0;
};
Totals totals;

std::vector<const Entry *> entries() {
    std::vector<const Entry *> out;
    for (const Entry &e : vqrel::hardware_entries()) out.push_back(&e);
    return out;
}

std::vector<const Entry *> free_entries() {
    std::vector<const Entry *> out;
    for (const Entry &e : vqrel::free_entries()) out.push_back(&e);
    return out;
}

std::regex tolerated_ops(const Entry &e) { return std::regex(e.tolerate.empty() ? "$^" : e.tolerate); }

bool is_output(const vqrel::Param &p) { return p.role == vqrel::Role::Out || p.role == vqrel::Role::InOut; }

// Text outputs that were written must end within their 256 bytes.
void expect_terminated_texts(const Entry &e, const Outcome &o) {
    auto base = vqrel::sentinel_outputs(e);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        const auto &p = e.params[i];
        if (p.kind != vqrel::Kind::Char || !is_output(p) || o.outputs[i] == base[i]) continue;
        EXPECT_NE(std::memchr(o.outputs[i].data(), 0, o.outputs[i].size()), nullptr)
            << "text output '" << p.name << "' is not terminated within its buffer";
    }
}

// One check run over one entry of the registry.
using Check = void (*)(const Entry &);

class Registry : public ::testing::Test {
public:
    Registry(const Entry &e, Check check) : entry_(e), check_(check) {}

protected:
    void SetUp() override { vqlinkctl_reset(); }
    void TearDown() override { vqlinkctl_reset(); }
    void TestBody() override {
        ASSERT_TRUE(entry_.present) << entry_.function << " is declared but the library does not export it";
        check_(entry_);
    }

private:
    const Entry &entry_;
    Check check_;
};

void every_operation_fails_in_turn(const Entry &e) {
    std::regex tolerate = tolerated_ops(e);
    std::string figures;
    std::size_t points = 0;
    for (uint32_t model : e.models) {
        SCOPED_TRACE("model " + vqrel::model_name(model));
        const Discovery &d = vqrel::discover(e, model);
        if (e.clean_status) {
            ASSERT_EQ(d.clean.status, *e.clean_status) << vqrel::describe(d.clean.ops);
        } else {
            ASSERT_TRUE(e.returns_double || d.clean.status >= 0)
                << "the call fails without any fault: status " << d.clean.status << "\n"
                << vqrel::describe(d.clean.ops);
        }
        EXPECT_FALSE(d.clean.timeout_disabled) << "a clean call leaves the reply time-out off";
        if (std::getenv("VQREL_VERBOSE"))
            std::printf("%s on %s, status %g:\n%s", e.name, vqrel::model_name(model).c_str(), d.clean.status,
                        vqrel::describe(d.clean.ops).c_str());
        const auto &clean = d.clean.ops;
        for (std::size_t k = 1; k <= clean.size(); ++k) {
            std::string key = vqrel::op_key(clean, k - 1);
            SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(clean.size()) +
                         " fails: " + key);
            vqrel::Script script = d.script;
            Outcome o = vqrel::run_hardware(e, model, script, k);
            ASSERT_GE(o.ops.size(), k) << vqrel::describe(o.ops);
            for (std::size_t i = 0; i + 1 < k; ++i)
                ASSERT_TRUE(o.ops[i].kind == clean[i].kind && o.ops[i].text == clean[i].text)
                    << "the call took another path before the fault\n" << vqrel::describe(o.ops);
            ASSERT_EQ(o.ops[k - 1].result, vqrel::kFault) << vqrel::describe(o.ops);
            bool restore = clean[k - 1].kind == VQLINKCTL_TMO_ENABLE;
            bool tolerated = std::regex_search(key, tolerate);
            if (restore) {
                // The time-out could not be switched on again; the call may report that or the
                // status of its reply.
                EXPECT_TRUE(o.status == vqrel::kFault || o.status >= 0) << o.status;
                continue;
            }
            EXPECT_FALSE(o.timeout_disabled) << "the reply time-out is left off\n" << vqrel::describe(o.ops);
            EXPECT_EQ(o.timeout, vqrel::kTimeout);
            if (tolerated) continue;  // documented to carry on; traffic after it is expected
            if (!e.returns_double) {
                EXPECT_EQ(o.status, vqrel::kFault) << vqrel::describe(o.ops);
            }
            for (std::size_t i = k; i < o.ops.size(); ++i)
                EXPECT_EQ(o.ops[i].kind, VQLINKCTL_TMO_ENABLE)
                    << "operation after the failure\n" << vqrel::describe(o.ops);
            std::size_t replies = 0;
            for (std::size_t i = 0; i + 1 < k; ++i) replies += clean[i].kind == VQLINKCTL_RECEIVE;
            std::string problems = vqrel::check_outputs(e, d.clean, o, replies);
            EXPECT_TRUE(problems.empty()) << problems << "\n" << vqrel::describe(o.ops);
        }
        points += clean.size();
        figures += " " + vqrel::model_name(model) + ":" + std::to_string(clean.size());
    }
    totals.functions += points > 0;
    totals.fault_points += points;
    std::printf("[  sweep   ] %s: %zu fault points (%s )\n", e.name, points, figures.c_str());
}

void every_reply_in_turn(const Entry &e) {
    std::regex tolerate = tolerated_ops(e);
    std::size_t runs = 0;
    for (uint32_t model : e.models) {
        SCOPED_TRACE("model " + vqrel::model_name(model));
        const Discovery &d = vqrel::discover(e, model);
        if (!e.returns_double && d.clean.status < 0 && !e.clean_status) continue;  // reported by the sweep
        for (std::size_t j = 0; j < d.clean.uses.size(); ++j) {
            if (std::find(e.hostile_skip.begin(), e.hostile_skip.end(), static_cast<int>(j)) != e.hostile_skip.end())
                continue;
            const auto &use = d.clean.uses[j];
            bool tolerated = std::regex_search(use.query, tolerate);
            for (const auto &v : vqrel::hostile_variants(use.format, use.values)) {
                SCOPED_TRACE("reply " + std::to_string(j + 1) + " to \"" + use.query + "\" (" + use.format +
                             ") is " + v.name);
                vqrel::Script script = d.script;
                script.hostile_at = static_cast<int>(j);
                script.hostile = v.reply;
                Outcome o = vqrel::run_hardware(e, model, script);
                ++runs;
                EXPECT_FALSE(o.timeout_disabled) << "the reply time-out is left off";
                expect_terminated_texts(e, o);
                if (tolerated || e.returns_double) continue;
                bool keyword = false;
                for (std::size_t g : v.garbage)
                    keyword |= g < use.ids.size() && d.keyword_fields.count(use.ids[g]) > 0;
                if (keyword) {
                    EXPECT_LT(o.status, 0) << "a reply that is no keyword was accepted\n" << vqrel::describe(o.ops);
                }
                if (o.status >= 0) continue;
                std::string problems = vqrel::check_outputs(e, d.clean, o, j);
                EXPECT_TRUE(problems.empty()) << problems << "\n" << vqrel::describe(o.ops);
                // A reply that could not be read, or that the driver refused, ends the call.
                std::size_t seen = 0, at = o.ops.size();
                for (std::size_t i = 0; i < o.ops.size(); ++i)
                    if (o.ops[i].kind == VQLINKCTL_RECEIVE && seen++ == j) at = i;
                bool refused = at < o.ops.size() && (o.ops[at].result < 0 || o.status == -902 || o.status == -220);
                for (std::size_t i = at + 1; refused && i < o.ops.size(); ++i)
                    EXPECT_EQ(o.ops[i].kind, VQLINKCTL_TMO_ENABLE)
                        << "operation after the call failed on the reply\n" << vqrel::describe(o.ops);
            }
        }
    }
    totals.hostile_replies += runs;
    // Registered because a plain call read a reply; reading none now is a change to look at.
    EXPECT_GT(runs, 0u) << "the call reads no reply on any model swept";
    std::printf("[ hostile  ] %s: %zu hostile replies\n", e.name, runs);
}

// The name tables the argument conversions use, each with a probe code whose keyword shows in
// the command when a parameter goes through that table.
struct Table {
    const char *what;
    int probe;
    const char *token;
    int size;
};
const Table kTables[] = {
    {"channel", 9, "REF2", 12},
    {"trigger source", 15, "STAR", 19},
    {"trigger output", 9, "ECLT1", 10},
    {"output source", 11, "PCOM", 12},
    {"measurement", 34, "SFDR", 41},
};

bool has_token(const std::string &text, const std::string &token) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) {
        bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        std::size_t end = at + token.size();
        bool after = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (before && after) return true;
    }
    return false;
}

// Index of the first command that carries @p token, or the op count.
std::size_t first_with(const std::vector<vqrel::Op> &ops, const std::string &token) {
    for (std::size_t i = 0; i < ops.size(); ++i)
        if ((ops[i].kind == VQLINKCTL_SEND || ops[i].kind == VQLINKCTL_STROUT) && has_token(ops[i].text, token))
            return i;
    return ops.size();
}

// Parameters that name a channel or a code of a name table are probed; one that no table
// converts must accept a value outside every table (input numbers, levels of other sources).
// Other parameters are passed on unchanged and some of them are waits (the capture limit).
bool names_an_index(const std::string &name) {
    static const std::set<std::string> names = {"calc", "line", "measurement", "destination", "first",
                                                "second", "cursor"};
    return names.count(name) || name.find("channel") != std::string::npos ||
           name.find("source") != std::string::npos || name.find("reference") != std::string::npos;
}

// Which parameters of a function go through a name table, found by probing every entry of the
// function (its variants too) on every model: the probe code's keyword shows in a command.
struct Conversion {
    const Table *table = nullptr;
    // Where the keyword showed, with the ops of the probe run.
    std::map<std::pair<std::string, uint32_t>, std::vector<vqrel::Op>> probes;
};
using Conversions = std::map<std::string, Conversion>;

const Conversions &conversions(const std::string &function) {
    static std::map<std::string, Conversions> cache;
    if (auto it = cache.find(function); it != cache.end()) return it->second;
    Conversions found;
    for (const Entry &e : vqrel::hardware_entries()) {
        if (function != e.function || !e.present) continue;
        for (uint32_t model : e.models) {
            const Discovery &d = vqrel::discover(e, model);
            for (std::size_t i = 0; i < e.params.size(); ++i) {
                const auto &p = e.params[i];
                if (p.role != vqrel::Role::Value || p.kind != vqrel::Kind::Int || !names_an_index(p.name)) continue;
                if (std::find(e.probe_skip.begin(), e.probe_skip.end(), p.name) != e.probe_skip.end()) continue;
                bool listed = false;
                for (const auto &r : e.rejects) listed |= r.param == p.name;
                if (listed) continue;
                for (const Table &t : kTables) {
                    auto known = found.find(p.name);
                    if (known != found.end() && known->second.table != &t) continue;
                    vqrel::Script s = d.script;
                    Outcome o = vqrel::run_hardware(e, model, s, 0, {{i, t.probe}});
                    if (first_with(o.ops, t.token) == o.ops.size()) continue;
                    Conversion &c = found[p.name];
                    c.table = &t;
                    c.probes[{e.name, model}] = o.ops;
                    break;
                }
            }
        }
    }
    return cache.emplace(function, std::move(found)).first->second;
}

void codes_outside_their_tables(const Entry &e) {
    const Conversions &converted = conversions(e.function);
    std::size_t checks = 0;
    for (uint32_t model : e.models) {
        SCOPED_TRACE("model " + vqrel::model_name(model));
        const Discovery &d = vqrel::discover(e, model);
        if (!e.returns_double && d.clean.status < 0 && !e.clean_status) continue;
        for (std::size_t i = 0; i < e.params.size(); ++i) {
            const auto &p = e.params[i];
            if (p.role != vqrel::Role::Value || p.kind != vqrel::Kind::Int || !names_an_index(p.name)) continue;
            bool listed = false;
            for (const auto &r : e.rejects) listed |= r.param == p.name;
            if (listed || std::find(e.probe_skip.begin(), e.probe_skip.end(), p.name) != e.probe_skip.end()) continue;
            auto c = converted.find(p.name);
            if (c == converted.end()) {
                // Passed on without a table (an input number, a level of another source).
                for (long long bad : {-1LL, 1000LL}) {
                    SCOPED_TRACE(std::string(p.name) + " = " + std::to_string(bad) + " (no table)");
                    vqrel::Script s = d.script;
                    Outcome o = vqrel::run_hardware(e, model, s, 0, {{i, bad}});
                    ++checks;
                    EXPECT_GE(o.status, 0) << vqrel::describe(o.ops);
                }
                continue;
            }
            const Table &t = *c->second.table;
            auto probe = c->second.probes.find({e.name, model});
            for (long long bad : {-1LL, static_cast<long long>(t.size), t.size + 7LL,
                                  static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)}) {
                SCOPED_TRACE(std::string(p.name) + " = " + std::to_string(bad) + " (" + t.what + ")");
                vqrel::Script s = d.script;
                Outcome o = vqrel::run_hardware(e, model, s, 0, {{i, bad}});
                ++checks;
                if (probe != c->second.probes.end()) {
                    EXPECT_EQ(o.status, -220) << vqrel::describe(o.ops);
                    // Nothing of the refused step is sent (an aggregate's earlier steps are).
                    EXPECT_LE(o.ops.size(), first_with(probe->second, t.token)) << vqrel::describe(o.ops);
                } else {
                    // This model or variant sends nothing with it: refused, or ignored.
                    EXPECT_TRUE(o.status == -220 || o.status >= 0) << o.status;
                    if (o.status == -220) {
                        EXPECT_TRUE(o.ops.empty()) << vqrel::describe(o.ops);
                    }
                }
            }
        }
        for (const auto &r : e.rejects) {
            int i = vqrel::param_index(e, r.param);
            ASSERT_GE(i, 0);
            for (long long bad : r.values) {
                SCOPED_TRACE(r.param + " = " + std::to_string(bad));
                vqrel::Script s = d.script;
                Outcome o = vqrel::run_hardware(e, model, s, 0, {{static_cast<std::size_t>(i), bad}});
                ++checks;
                EXPECT_EQ(o.status, r.hardware) << vqrel::describe(o.ops);
                EXPECT_TRUE(o.ops.empty()) << vqrel::describe(o.ops);
            }
        }
    }
    // Simulated handles refuse the same values before the simulator sees them.
    for (const auto &[name, c] : converted) {
        int i = vqrel::param_index(e, name);
        if (i < 0 || std::find(e.sim_unchecked.begin(), e.sim_unchecked.end(), name) != e.sim_unchecked.end())
            continue;
        for (long long bad : {-1LL, static_cast<long long>(c.table->size), static_cast<long long>(INT_MAX)}) {
            SCOPED_TRACE("simulated: " + name + " = " + std::to_string(bad));
            Outcome o = vqrel::run_simulated(e, {{static_cast<std::size_t>(i), bad}});
            ++checks;
            EXPECT_EQ(o.status, -220);
        }
    }
    for (const auto &r : e.rejects) {
        if (!r.simulated) continue;
        for (long long bad : r.values) {
            SCOPED_TRACE("simulated: " + r.param + " = " + std::to_string(bad));
            Outcome o = vqrel::run_simulated(e, {{static_cast<std::size_t>(vqrel::param_index(e, r.param)), bad}});
            ++checks;
            EXPECT_EQ(o.status, *r.simulated);
        }
    }
    totals.rejected += checks;
    // Registered because the entry has a code or channel argument; none checked is a change.
    EXPECT_GT(checks, 0u) << "no code or channel argument was checked";
    std::printf("[ bad args ] %s: %zu bad values\n", e.name, checks);
}

// ---- null outputs ---------------------------------------------------------------------------

// The paths a call may take: its default arguments, then each code argument set to every code
// of its set in turn (the others at their defaults).
struct Path {
    std::string name;
    vqrel::Args args;
};
std::vector<Path> paths_of(const Entry &e) {
    std::vector<Path> out = {{"default arguments", {}}};
    for (std::size_t i = 0; i < e.params.size(); ++i)
        for (long long code : e.params[i].codes)
            out.push_back({std::string(e.params[i].name) + " = " + std::to_string(code), {{i, code}}});
    return out;
}

bool has_null_case(const Entry &e) {
    if (!e.present) return true;  // registered, so that its check reports the missing export
    for (const auto &p : e.params)
        if (p.refuses_null) return true;
    return false;
}

// What one null call did wrong, as the child process reports it: empty when it was refused
// with -220, nothing reached the instrument and every other output kept the caller's value.
std::string null_call_problems(const Entry &e, std::size_t at, const Outcome &o, bool opened) {
    std::string problems;
    if (o.status != VQSCOPE_ERROR_OUT_OF_RANGE)
        problems += "status " + std::to_string(o.status) + " instead of -220; ";
    if (!o.ops.empty() || opened) problems += "I/O before the refusal:\n" + vqrel::describe(o.ops);
    const auto base = vqrel::sentinel_outputs(e);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
        const auto &p = e.params[i];
        if (i == at || p.role == vqrel::Role::Value || p.role == vqrel::Role::In) continue;
        if (o.outputs[i] != base[i]) problems += std::string("output '") + p.name + "' was written; ";
    }
    return problems;
}

enum class Where { Hardware, Simulated, Free };

// One null call: where it is made, and with which arguments.
struct NullCall {
    Where where;
    uint32_t model;
    const Path *path;
    std::string name(const Entry &e, std::size_t at) const {
        std::string on = where == Where::Hardware ? "on model " + vqrel::model_name(model)
                         : where == Where::Simulated ? std::string("simulated")
                                                     : std::string("without a handle");
        return std::string(e.function) + " with a null '" + e.params[at].name + "' " + on + ", " + path->name;
    }
};

// What the call did wrong, found in the child process that made it.
std::string make_null_call(const Entry &e, std::size_t at, const NullCall &c) {
    Outcome o;
    bool opened = false;
    if (c.where == Where::Hardware) {
        vqrel::Script script;
        for (const auto &[q, r] : e.replies) script.fixed[q] = r;
        o = vqrel::run_hardware(e, c.model, script, 0, c.path->args, at);
    } else if (c.where == Where::Simulated) {
        o = vqrel::run_simulated(e, c.path->args, at);
    } else {
        o = vqrel::run_free(e, c.path->args, at);
        opened = vqrel::free_call_opened();
    }
    return null_call_problems(e, at, o, opened);
}

// Every null call of one output, in child processes: a crash there is the failure of the call
// that made it, named, and the calls after it still run.
void every_output_refuses_null(const Entry &e, Where where) {
    const std::vector<Path> paths = paths_of(e);
    std::size_t outputs = 0, calls = 0;
    for (std::size_t at = 0; at < e.params.size(); ++at) {
        if (!e.params[at].refuses_null) continue;
        ++outputs;
        std::vector<NullCall> cases;
        for (const Path &path : paths) {
            if (where == Where::Free) {
                cases.push_back({Where::Free, 0, &path});
                continue;
            }
            for (uint32_t model : e.models) cases.push_back({Where::Hardware, model, &path});
            cases.push_back({Where::Simulated, 0, &path});
        }
        const auto answers =
            vqrel::in_children(cases.size(), [&](std::size_t i) { return make_null_call(e, at, cases[i]); });
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto &a = answers[i];
            if (!a.answer) {
                ADD_FAILURE() << cases[i].name(e, at) << ": the call crashed, " << a.death;
                continue;
            }
            EXPECT_TRUE(a.answer->empty()) << cases[i].name(e, at) << ": " << *a.answer;
        }
        calls += cases.size();
    }
    totals.null_functions += 1;
    totals.null_outputs += outputs;
    totals.null_calls += calls;
    std::printf("[  nulls   ] %s: %zu outputs x %zu paths, %zu calls\n", e.name, outputs, paths.size(), calls);
}

void hardware_outputs_refuse_null(const Entry &e) { every_output_refuses_null(e, Where::Hardware); }
void free_outputs_refuse_null(const Entry &e) { every_output_refuses_null(e, Where::Free); }

// Which entries each check applies to, decided before any test runs so that no case is
// registered only to be skipped.

// The bad-argument check needs a code or channel parameter, or codes the entry lists.
bool has_code_argument(const Entry &e) {
    if (!e.rejects.empty()) return true;
    for (const auto &p : e.params)
        if (p.role == vqrel::Role::Value && p.kind == vqrel::Kind::Int && names_an_index(p.name) &&
            std::find(e.probe_skip.begin(), e.probe_skip.end(), p.name) == e.probe_skip.end())
            return true;
    return false;
}

// The hostile-reply check needs a reply the call reads (one not skipped) on some model. A
// plain call with the entry's fixed replies shows it: the search for the words of a longer
// path only varies replies already read, so a call that reads none here reads none there.
bool reads_a_reply(const Entry &e) {
    if (!e.present) return true;  // registered, so that its check reports the missing export
    for (uint32_t model : e.models) {
        vqrel::Script script;
        for (const auto &[q, r] : e.replies) script.fixed[q] = r;
        const Outcome o = vqrel::run_hardware(e, model, script);
        for (std::size_t j = 0; j < o.uses.size(); ++j)
            if (std::find(e.hostile_skip.begin(), e.hostile_skip.end(), static_cast<int>(j)) == e.hostile_skip.end())
                return true;
    }
    vqlinkctl_reset();
    return false;
}

bool always(const Entry &) { return true; }

// One test per entry a check applies to, named after the entry
// (Io/FaultSweep.EveryOperationFailsInTurn/vqscopeM_trigger_source), the same in every build.
void register_check(const char *suite, const char *test, Check check, bool (*applies)(const Entry &),
                    const std::vector<const Entry *> &table = entries()) {
    for (const Entry *e : table) {
        if (!applies(*e)) continue;
        const std::string name = std::string(test) + "/" + e->name;
        ::testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [e, check]() -> Registry * { return new Registry(*e, check); });
    }
}

[[maybe_unused]] const bool registered = [] {
    register_check("Io/FaultSweep", "EveryOperationFailsInTurn", every_operation_fails_in_turn, always);
    register_check("Io/HostileReplies", "EveryReplyInTurn", every_reply_in_turn, reads_a_reply);
    register_check("Io/BadArguments", "CodesOutsideTheirTables", codes_outside_their_tables, has_code_argument);
    register_check("Io/NullOutputs", "EveryOutputRefused", hardware_outputs_refuse_null, has_null_case);
    register_check("Io/NullOutputs", "EveryOutputRefused", free_outputs_refuse_null, has_null_case, free_entries());
    vqlinkctl_reset();
    return true;
}();

// The registry follows the headers: every public function with a handle is in it or named in
// the notes, so a function added to a header cannot slip past the sweep.
TEST(RegistryCoverage, EveryHandleFunctionHasAnEntry) {
    std::set<std::string> listed;
    for (const Entry &e : vqrel::hardware_entries()) listed.insert(e.function);
    EXPECT_GT(listed.size(), 300u);
    for (const auto &note : vqrel::registry_notes()) std::printf("[  notes   ] %s\n", note.c_str());
    std::printf("[ registry ] %zu functions, %zu entries with variants, %zu simulator functions\n", listed.size(),
                vqrel::hardware_entries().size(), vqrel::sim_entries().size());
}

// Every status code the headers define for the driver has a text of its own, told apart from
// the I/O library's codes (which the text names by number) and from every other code's.
TEST(StatusTexts, EveryDriverCodeHasItsOwnText) {
    std::map<std::string, std::string> seen;  // text -> code name
    ASSERT_FALSE(vqrel::driver_status_codes().empty());
    for (const auto &[name, code] : vqrel::driver_status_codes()) {
        SCOPED_TRACE(name);
        char text[VQSCOPE_TEXT_SIZE];
        ASSERT_EQ(vqscopeM_status_text(code, text, sizeof text), 0);
        EXPECT_GT(std::strlen(text), 3u);
        EXPECT_EQ(std::string(text).find("I/O library status"), std::string::npos) << text;
        auto [at, fresh] = seen.emplace(text, name);
        EXPECT_TRUE(fresh) << "the same text as " << at->second << ": " << text;
    }
}

// Printed when the whole program runs in one process (ctest runs each case on its own).
class Summary : public ::testing::Environment {
public:
    void TearDown() override {
        if (totals.functions || totals.hostile_replies || totals.rejected)
            std::printf("[ summary  ] functions swept: %zu, fault points: %zu, hostile replies: %zu, "
                        "bad values: %zu, sleeps skipped: %llu ms\n",
                        totals.functions, totals.fault_points, totals.hostile_replies, totals.rejected,
                        vqrel::slept_microseconds() / 1000);
        if (totals.null_functions)
            std::printf("[ summary  ] null outputs: %zu functions and variants, %zu outputs, %zu null calls\n",
                        totals.null_functions, totals.null_outputs, totals.null_calls);
    }
};
const auto *summary = ::testing::AddGlobalTestEnvironment(new Summary);

}  // namespace
