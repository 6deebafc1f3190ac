// player.cpp - strict and lenient playback of a recorded trace.
#include "player.hpp"

#include <algorithm>
#include <cstring>

namespace vqreplay {

using vqtrace::Call;
using vqtrace::Op;

namespace {

constexpr std::size_t kUnusedListed = 20;  // unused calls listed one by one before a count

// The key is what lenient mode looks a global call up by, so anything left out of it is ignored
// there. An add is found by its resource text alone, while strict mode also compares the interface
// type. The default branch relies on callers passing global operations only.
std::string global_key(const Call &c) {
    switch (c.op) {
    case Op::add: return "add " + c.text;
    case Op::card: return "card " + std::to_string(c.index);
    default: return "error_description " + std::to_string(c.number) + " " + std::to_string(c.second);
    }
}

// Operations lenient mode accepts with status 0 whatever the trace says: settings.
constexpr bool accepted_leniently(const Call &c) {
    // A send with flag 0 expects no reply, so it counts as a setting, while a send with another
    // flag is a query that must be remembered for the next receive. Calls accepted here never
    // reach take(), so their recorded counterparts stay in the unused count.
    return (c.op == Op::send && c.flag == 0) || c.op == Op::strout || c.op == Op::blkout ||
           c.op == Op::tmo_enable || c.op == Op::clear || c.op == Op::abort || c.op == Op::remove;
}

}  // namespace

// finish() must come before the close because it still writes the unused calls and the summary to
// the report file. This is also how a program that never calls finish() itself gets its summary at
// exit.
Player::~Player() {
    if (loaded_) finish();
    if (report_ && report_ != stderr) std::fclose(report_);
}

void Player::reset() {
    trace_ = vqtrace::Trace();
    file_.reset();
    offsets_.clear();
    offsets_.shrink_to_fit();
    calls_ = 0;
    fetched_ = Call();
    loaded_ = false;
    used_.clear();
    sessions_.clear();
    global_ = Session();
    session_of_add_.clear();
    orphans_.clear();
    live_.clear();
    answers_.clear();
    global_answers_ = Answers();
    pending_query_.clear();
    made_ = mismatches_ = refused_ = 0;
    diagnostics_.clear();
    diagnostics_dropped_ = false;
}

void Player::report(const std::string &text, bool closing) {
    if (closing || diagnostics_.size() + text.size() <= kKeptDiagnostics) {
        diagnostics_ += text;
    } else if (!diagnostics_dropped_) {
        diagnostics_dropped_ = true;
        diagnostics_ += "vqlink-replay: later diagnostics are in the report only\n";
    }
    if (quiet_) return;
    std::FILE *out = report_ ? report_ : stderr;
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

int Player::load(const char *path, bool strict, const char *report) {
    if (loaded_) finish();
    reset();
    if (report_ && report_ != stderr) std::fclose(report_);
    report_ = nullptr;
    if (report && *report) report_ = std::fopen(report, "a");
    if (report && *report && !report_)
        this->report(std::string("vqlink-replay: cannot open the report file ") + report + "; reporting here\n");
    quiet_ = false;
    std::string error;
    auto file = std::make_unique<vqtrace::TraceReader>();
    if (!file->open(path, error)) {
        this->report("vqlink-replay: cannot replay: " + error + "\n");
        return kTrace;
    }
    strict_ = strict;
    std::map<int64_t, std::size_t> current;
    Call c;
    int got = 0;
    while ((got = file->next(c, error)) > 0) {
        offsets_.push_back(file->line_offset());
        index(offsets_.size() - 1, c, current);
    }
    if (got < 0) {
        std::string kept = std::move(diagnostics_);
        reset();
        diagnostics_ = std::move(kept);
        this->report("vqlink-replay: cannot replay: " + error + "\n");
        return kTrace;
    }
    offsets_.push_back(file->line_offset() + file->line_length());
    offsets_.shrink_to_fit();
    calls_ = offsets_.size() - 1;
    used_.assign(calls_, false);
    file_ = std::move(file);
    strict_ = strict;
    loaded_ = true;
    accepted_.status = 0;
    return 0;
}

const Call *Player::fetch(std::size_t index) {
    if (!file_) return &trace_.calls[index];
    std::string error;
    if (file_->reread(offsets_[index], offsets_[index + 1] - offsets_[index], index + 2, fetched_, error))
        return &fetched_;
    ++mismatches_;
    report("vqlink-replay: cannot replay: " + error + "\n");
    return nullptr;
}

void Player::load(vqtrace::Trace trace, bool strict) {
    if (loaded_) finish();
    std::string kept = std::move(diagnostics_);
    reset();
    diagnostics_ = std::move(kept);
    trace_ = std::move(trace);
    strict_ = strict;
    quiet_ = true;
    loaded_ = true;
    accepted_.status = 0;
    calls_ = trace_.calls.size();
    used_.assign(calls_, false);
    std::map<int64_t, std::size_t> current;
    for (std::size_t i = 0; i < calls_; ++i) index(i, trace_.calls[i], current);
}

// Files call @p i (@p c) in its session and, in lenient mode, in the answers: the last recorded
// call of each kind on each resource. @p current maps each handle to its session so far.
void Player::index(std::size_t i, const Call &c, std::map<int64_t, std::size_t> &current) {
    const auto at = static_cast<uint32_t>(i);  // the reader stops at kMaxCalls
    if (vqtrace::is_global(c.op)) {
        global_.calls.push_back(at);
        if (!strict_) global_answers_.replies[global_key(c)] = i;
        if (c.op == Op::add && c.status == 0) {
            Session s;
            s.resource = c.text;
            s.handle = c.h;
            sessions_.push_back(std::move(s));
            current[c.h] = sessions_.size() - 1;
            session_of_add_[i] = sessions_.size() - 1;
        }
        return;
    }
    auto it = current.find(c.h);
    if (it == current.end()) {
        Session s;
        s.handle = c.h;
        sessions_.push_back(std::move(s));
        it = current.emplace(c.h, sessions_.size() - 1).first;
        orphans_[c.h] = it->second;
    }
    Session &s = sessions_[it->second];
    s.calls.push_back(at);
    if (strict_) return;  // what lenient mode answers with is not needed
    Answers &a = answers_[s.key()];
    a.last[c.op] = i;
    if (c.op == Op::send && c.flag != 0) s.query = c.text;
    if (c.op == Op::receive) a.replies[s.query] = i;
    if (c.op == Op::blkin) a.blocks[{c.address, c.count}] = i;
}

std::string Player::where(const Session *s) const {
    if (s == &global_) return "outside any handle";
    std::string out = "on handle " + std::to_string(s->handle);
    if (!s->resource.empty()) out += " (" + s->resource + ")";
    return out;
}

Player::Session *Player::session_of(int64_t handle) {
    // Handles opened by this replay win over orphans, because a number used without an add early
    // in the recording may be opened later. The pointer stays valid because sessions_ grows only
    // in index().
    if (auto it = live_.find(handle); it != live_.end()) return &sessions_[it->second];
    if (auto it = orphans_.find(handle); it != orphans_.end()) return &sessions_[it->second];
    return nullptr;
}

const Call *Player::take(std::size_t index) {
    used_[index] = true;
    return fetch(index);
}

const Call *Player::refuse(Session *s, const Call &actual, const Call *expected, const std::string &why,
                           int &status) {
    ++mismatches_;
    // From here on strict and lenient play turn down every call on this session without comparing
    // it, so one divergence gives one diagnostic and not a long chain. With a null session nothing
    // is marked, and other calls go on as before.
    if (s) s->failed = true;
    std::string text = "vqlink-replay: mismatch at call " + std::to_string(made_) + " (" +
                       (s ? where(s) : "on handle " + std::to_string(actual.h)) +
                       (s && s != &global_ ? ", its call " + std::to_string(s->made) : std::string()) + "): " + why +
                       "\n";
    if (expected)
        text += "  expected (trace line " + std::to_string(expected->line) + "): " +
                vqtrace::describe_arguments(*expected) + "\n";
    text += "  actual: " + vqtrace::describe_arguments(actual) + "\n";
    if (s) text += "  every later call " + where(s) + " fails with " + std::to_string(kMismatch) + "\n";
    report(text);
    status = kMismatch;
    return nullptr;
}

std::string Player::difference(const Call &e, const Call &a, std::span<const unsigned char> written) {
    if (e.op != a.op) return "another operation";
    bool same = true;
    switch (a.op) {
    case Op::add: same = e.text == a.text && e.type == a.type; break;
    case Op::card: same = e.index == a.index; break;
    case Op::error_description: same = e.number == a.number && e.second == a.second; break;
    case Op::send: same = e.flag == a.flag && e.text == a.text; break;
    case Op::receive: same = e.flag == a.flag && e.format == a.format; break;
    case Op::strout:
    case Op::abort: same = e.text == a.text; break;
    case Op::tmo_enable: same = e.number == a.number; break;
    case Op::blkin: same = e.address == a.address && e.count == a.count; break;
    case Op::blkout:
        if (e.address != a.address || e.count != a.count) return "other arguments";
        if (e.block.present && written.size() == e.count) {
            const auto at = vqtrace::first_difference(blocks(), e, written);
            if (!at) return "the recorded bytes cannot be read";
            if (*at < e.count)
                return "other bytes written (first different byte at offset " + std::to_string(*at) + ")";
        }
        break;
    default: break;
    }
    return same ? std::string() : "other arguments";
}

const Call *Player::strict_play(const Call &actual, std::span<const unsigned char> written, int &status) {
    Session *s = vqtrace::is_global(actual.op) ? &global_ : session_of(actual.h);
    if (!s) return refuse(nullptr, actual, nullptr, "the trace never opened this handle", status);
    ++s->made;
    if (s->failed) {
        ++refused_;
        status = kMismatch;
        return nullptr;
    }
    if (s->next >= s->calls.size())
        return refuse(s, actual, nullptr, "the recording has no more calls here", status);
    const std::size_t index = s->calls[s->next];
    const Call *expected = fetch(index);
    if (!expected) {
        status = kTrace;
        return nullptr;
    }
    if (std::string why = difference(*expected, actual, written); !why.empty())
        return refuse(s, actual, expected, why, status);
    ++s->next;
    if (actual.op == Op::add && expected->status == 0) live_[expected->h] = session_of_add_[index];
    status = static_cast<int>(expected->status);
    used_[index] = true;
    return expected;
}

const Call *Player::lenient_play(const Call &actual, int &status) {
    auto answered = [&](std::size_t index) {
        const Call *c = take(index);
        status = c ? static_cast<int>(c->status) : kTrace;
        return c;
    };
    if (vqtrace::is_global(actual.op)) {
        auto it = global_answers_.replies.find(global_key(actual));
        if (it == global_answers_.replies.end())
            return refuse(nullptr, actual, nullptr, "nothing like it was recorded", status);
        const Call *c = answered(it->second);
        if (c && c->op == Op::add && c->status == 0) live_[c->h] = session_of_add_[it->second];
        return c;
    }
    Session *s = session_of(actual.h);
    if (!s) return refuse(nullptr, actual, nullptr, "the trace never opened this handle", status);
    ++s->made;
    if (s->failed) {
        ++refused_;
        status = kMismatch;
        return nullptr;
    }
    if (accepted_leniently(actual)) {
        status = 0;
        return &accepted_;
    }
    Answers &a = answers_[s->key()];
    if (actual.op == Op::send) {  // a query: answered by the receive that follows it
        pending_query_[actual.h] = actual.text;
        status = 0;
        return &accepted_;
    }
    if (actual.op == Op::receive) {
        const std::string query = pending_query_[actual.h];
        auto it = a.replies.find(query);
        if (it == a.replies.end()) {
            std::string quoted;
            for (char c : query) quoted += (c >= 32 && c < 127) ? c : '?';
            return refuse(s, actual, nullptr, "no recorded reply to \"" + quoted + "\"", status);
        }
        return answered(it->second);
    }
    if (actual.op == Op::blkin) {
        auto it = a.blocks.find({actual.address, actual.count});
        if (it == a.blocks.end()) return refuse(s, actual, nullptr, "no block of this address and size recorded", status);
        return answered(it->second);
    }
    auto it = a.last.find(actual.op);
    if (it == a.last.end()) return refuse(s, actual, nullptr, "no such call recorded on this resource", status);
    return answered(it->second);
}

const Call *Player::play(const Call &actual, std::span<const unsigned char> written, int &status) {
    if (!loaded_) {
        status = kTrace;
        return nullptr;
    }
    // Counted before the call is played, so the call numbers in diagnostics start at 1. Calls made
    // with no trace loaded are not counted.
    ++made_;
    return strict_ ? strict_play(actual, written, status) : lenient_play(actual, status);
}

bool Player::read_block(const Call &recorded, unsigned char *out) {
    if (recorded.block.present && blocks().read_block(recorded, out)) return true;
    report("vqlink-replay: the bytes of the block recorded at trace line " + std::to_string(recorded.line) +
           (recorded.block.present ? " cannot be read from its block file\n" : " were not recorded\n"));
    return false;
}

std::size_t Player::unused() const { return static_cast<std::size_t>(std::count(used_.begin(), used_.end(), false)); }

int Player::finish() {
    if (!loaded_) return 0;
    const std::size_t left = unused();
    std::string text;
    std::size_t listed = 0;
    for (std::size_t i = 0; i < calls_ && left != 0; ++i) {
        if (used_[i]) continue;
        if (listed++ == kUnusedListed) {
            text += "  ... and " + std::to_string(left - kUnusedListed) + " more\n";
            break;
        }
        if (const Call *c = fetch(i))
            text += "  unused (trace line " + std::to_string(c->line) + "): " + vqtrace::describe(*c) + "\n";
    }
    const std::string mode = strict_ ? "strict" : "lenient";
    if (left != 0)
        text = "vqlink-replay: " + std::to_string(left) + " recorded call" + (left == 1 ? " was" : "s were") +
               " never replayed" + (strict_ ? "" : " (not a failure in lenient mode)") + ":\n" + text;
    text += "vqlink-replay: summary: " + std::to_string(made_) + " calls made, " + std::to_string(mismatches_) +
            " mismatched, " + std::to_string(refused_) + " refused after a mismatch, " + std::to_string(left) +
            " recorded unused (" + mode + " mode)\n";
    report(text, true);
    const int failures = static_cast<int>(std::min<std::size_t>(mismatches_ + (strict_ ? left : 0), 1u << 30));
    // The trace goes; the counters and diagnostics stay readable until the next load.
    trace_ = vqtrace::Trace();
    file_.reset();
    offsets_.clear();
    offsets_.shrink_to_fit();
    used_.assign(used_.size(), true);
    loaded_ = false;
    return failures;
}

}  // namespace vqreplay
