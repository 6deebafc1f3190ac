// player.hpp - matches the I/O calls a program makes against a recorded trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "trace_format.hpp"

namespace vqreplay {

inline constexpr int kMismatch = -1101;  // the call does not match the trace
inline constexpr int kTrace = -1102;     // no usable trace, or it cannot give this call's result
// Diagnostics kept in memory at most (a program making calls no trace answers, one after another,
// writes a line for each; the report keeps them all).
inline constexpr std::size_t kKeptDiagnostics = std::size_t{1} << 20;

class Player {
public:
    Player() = default;
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // Loads the trace at @p path (replacing any). Diagnostics go to @p report (appended) or to
    // standard error. 0, or kTrace with the reason reported. What is kept of each call is where
    // its line is in the file (it is read again when played), so memory grows by some bytes per
    // call, not by the trace's size.
    int load(const char *path, bool strict, const char *report);
    // Plays back @p trace, already read (diagnostics are only kept, not written anywhere).
    void load(vqtrace::Trace trace, bool strict);

    // The recorded answer to @p actual (its operation, handle and arguments filled in; for
    // blkout @p written holds the bytes). On a mismatch writes the diagnostic and returns null
    // with the status to return in @p status.
    const vqtrace::Call *play(const vqtrace::Call &actual, std::span<const unsigned char> written, int &status);
    // Copies the recorded block of @p recorded into @p out; false (reported) when it cannot.
    bool read_block(const vqtrace::Call &recorded, unsigned char *out);

    // Reports unused calls and the summary, then unloads. Returns the failures.
    int finish();
    bool loaded() const { return loaded_; }
    std::size_t mismatches() const { return mismatches_; }
    std::size_t unused() const;
    // The diagnostics since the trace was loaded: the first kKeptDiagnostics bytes of them, then
    // the closing report (the report file or standard error has them all).
    const std::string &diagnostics() const { return diagnostics_; }
    // Reports @p text (one or more lines, each ending in a line break); @p closing: the closing
    // report, always kept.
    void report(const std::string &text, bool closing = false);

private:
    struct Session {
        std::string resource;  // empty: calls on a handle the recording never opened
        int64_t handle = 0;
        std::vector<uint32_t> calls;  // indices into the trace (at most kMaxCalls)
        std::size_t next = 0;
        std::size_t made = 0;  // calls replayed on it
        bool failed = false;
        std::string key() const { return resource.empty() ? "handle " + std::to_string(handle) : resource; }
        std::string query;  // while indexing: the last query sent on it
    };
    // What lenient mode answers with, per resource: the last recorded call of each kind.
    struct Answers {
        std::map<std::string, std::size_t> replies;  // query text -> the receive that answered it
        std::map<std::pair<uint32_t, uint32_t>, std::size_t> blocks;  // address, count -> blkin
        std::map<vqtrace::Op, std::size_t> last;
    };

    void index(std::size_t i, const vqtrace::Call &c, std::map<int64_t, std::size_t> &current);
    void reset();
    // The recorded call @p index (read again from the file for a trace loaded by path); null,
    // reported, when it no longer reads. Valid until the next fetch.
    const vqtrace::Call *fetch(std::size_t index);
    // The trace whose block files hold the recorded blocks.
    const vqtrace::Trace &blocks() const { return file_ ? file_->trace() : trace_; }
    Session *session_of(int64_t handle);
    const vqtrace::Call *strict_play(const vqtrace::Call &actual, std::span<const unsigned char> written,
                                     int &status);
    const vqtrace::Call *lenient_play(const vqtrace::Call &actual, int &status);
    const vqtrace::Call *refuse(Session *session, const vqtrace::Call &actual, const vqtrace::Call *expected,
                                const std::string &why, int &status);
    std::string difference(const vqtrace::Call &expected, const vqtrace::Call &actual,
                           std::span<const unsigned char> written);
    const vqtrace::Call *take(std::size_t index);
    std::string where(const Session *session) const;

    vqtrace::Trace trace_;                         // a trace given in memory: its calls
    std::unique_ptr<vqtrace::TraceReader> file_;   // a trace loaded by path: the file, its block files
    std::vector<uint64_t> offsets_;                // ... and where each call's line starts (one more: the end)
    std::size_t calls_ = 0;
    vqtrace::Call fetched_;
    bool loaded_ = false;
    bool strict_ = true;
    bool quiet_ = false;  // diagnostics kept only, not written
    std::FILE *report_ = nullptr;
    std::string diagnostics_;
    bool diagnostics_dropped_ = false;
    std::vector<bool> used_;
    std::vector<Session> sessions_;
    Session global_;  // add, card and error_description, in their recorded order
    std::map<std::size_t, std::size_t> session_of_add_;  // add's index -> its session
    std::map<int64_t, std::size_t> orphans_;             // handle -> session, never opened
    std::map<int64_t, std::size_t> live_;                // handle -> session, opened by this program
    std::map<std::string, Answers> answers_;
    Answers global_answers_;
    std::map<int64_t, std::string> pending_query_;  // lenient: the last query sent on a handle
    std::size_t made_ = 0;
    std::size_t mismatches_ = 0;
    std::size_t refused_ = 0;
    vqtrace::Call accepted_;  // lenient: a setting accepted with status 0
};

}  // namespace vqreplay
