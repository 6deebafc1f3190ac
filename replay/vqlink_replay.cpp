// vqlink_replay.cpp - an I/O library that answers every call from a recorded trace.
//
// Takes the place of libvqlink.so (its SONAME is that name, like the stand-in's). The trace is
// named by VQLINK_REPLAY_FILE and loaded at the first call, unless vqreplay_load came first;
// VQLINK_REPLAY_MODE=lenient selects lenient mode; diagnostics go to the file named by
// VQLINK_REPLAY_REPORT or to standard error. Calls are played under one lock: the trace is one
// recording, and its order per handle is what strict mode checks.
#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "player.hpp"
#include "vqlink_replay.h"

namespace {

using vqtrace::Call;
using vqtrace::Op;

constexpr int kParseFailed = -2;  // as the trace library: the reply does not fit the format

// The one state of the process. When it is destroyed at exit, the player's destructor finishes a
// trace that is still loaded, which writes the summary.
struct State {
    std::mutex lock;
    vqreplay::Player player;
    bool configured = false;  // loaded from the environment or by vqreplay_load
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));

    ~State() {
        if (c_locale) freelocale(c_locale);
    }
};

State &state() {
    // Built at the first use, so the library also works when it is called from another module's
    // static constructors.
    static State s;
    return s;
}

// The state with the trace of the environment loaded, locked for one call.
class Locked {
public:
    // The state reference is set before the guard that locks its mutex, which depends on the order
    // the members are declared in. The mutex is not recursive, so a function holding a Locked must
    // not call one that makes its own, such as value_of().
    Locked() : s_(state()), guard_(s_.lock) {
        if (s_.configured) return;
        // Set before loading, so a failed load is reported once and not retried at each call.
        // Later calls then get the status for a missing trace from play().
        s_.configured = true;
        const char *file = std::getenv("VQLINK_REPLAY_FILE");
        const char *mode = std::getenv("VQLINK_REPLAY_MODE");
        const char *report = std::getenv("VQLINK_REPLAY_REPORT");
        if (!file || !*file) {
            s_.player.load("", true, report);  // reports that no trace is named
            return;
        }
        // Only the exact word lenient selects lenient mode; an unset or different value means
        // strict.
        s_.player.load(file, !(mode && std::strcmp(mode, "lenient") == 0), report);
    }
    vqreplay::Player *operator->() { return &s_.player; }
    locale_t c_locale() const { return s_.c_locale; }

private:
    State &s_;
    std::lock_guard<std::mutex> guard_;
};

Call actual(Op op, int64_t handle) {
    Call c;
    c.op = op;
    c.h = handle;
    return c;
}

// Plays @p call; returns its recorded status, or the failure.
int status_of(Locked &p, const Call &call, const Call **recorded = nullptr,
              std::span<const unsigned char> written = {}) {
    int status = 0;
    // The result is null when the call was refused. Callers must check it before reading recorded
    // values, because the status alone does not say whether a negative number came from the trace
    // or from the player.
    const Call *r = p->play(call, written, status);
    if (recorded) *recorded = r;
    return status;
}

// For functions that return a plain number and have no way to report an error. The value was
// recorded as the call's status; a refusal or a negative status becomes 0.
uint32_t value_of(Op op, int handle) {
    Locked p;
    const Call *r = nullptr;
    const int status = status_of(p, actual(op, handle), &r);
    return r && status >= 0 ? static_cast<uint32_t>(r->status) : 0u;
}

}  // namespace

extern "C" {

VQLINK_API int vqreplay_load(const char *path, int strict, const char *report) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Keeps the next I/O call from loading the trace named in the environment over this one. The
    // control functions lock the mutex directly and not through Locked for the same reason.
    s.configured = true;
    return s.player.load(path ? path : "", strict != 0, report);
}

VQLINK_API int vqreplay_finish(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // I/O calls after this fail with the missing-trace status until vqreplay_load is called again;
    // they do not fall back to the environment.
    s.configured = true;
    return s.player.finish();
}

VQLINK_API size_t vqreplay_mismatches(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.player.mismatches();
}

VQLINK_API size_t vqreplay_unused(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.player.unused();
}

VQLINK_API size_t vqreplay_diagnostics(char *out, size_t size) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const std::string &text = s.player.diagnostics();
    if (out && size > 0) {
        // One byte is kept for the terminator. With 25 bytes of text and a size of 10, 9 bytes are
        // copied and 25 is returned, which tells the caller that the text was cut.
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size();
}

VQLINK_API int vqlink_add(const char *resource, uint16_t interface_type, int *handle) {
    Locked p;
    Call c = actual(Op::add, 0);
    c.text = resource ? std::string(resource, strnlen(resource, vqtrace::kMaxText)) : "";
    c.type = interface_type;
    const Call *r = nullptr;
    const int status = status_of(p, c, &r);
    // The recorded handle number goes to the program, since later calls are matched to their
    // session by it. On failure the caller's variable is left untouched.
    if (r && status == 0 && handle) *handle = static_cast<int>(r->h);
    return status;
}

VQLINK_API int vqlink_remove(int *handle) {
    // Turned down before the player sees it, so it is neither counted nor reported as a mismatch.
    if (!handle) return vqreplay::kMismatch;
    Locked p;
    return status_of(p, actual(Op::remove, *handle));
}

VQLINK_API uint32_t vqlink_model(int handle) { return value_of(Op::model, handle); }

VQLINK_API int vqlink_card(char *resource, uint16_t *interface_type, int index) {
    Locked p;
    Call c = actual(Op::card, 0);
    c.index = index;
    const Call *r = nullptr;
    const int status = status_of(p, c, &r);
    if (r) {
        if (resource) {
            // At most 255 bytes and a terminator are written, so the caller's buffer must hold 256
            // for the longest names. The outputs are filled whenever a recorded call was found,
            // whatever its status.
            const size_t n = r->text.size() < 255 ? r->text.size() : 255;
            std::memcpy(resource, r->text.data(), n);
            resource[n] = '\0';
        }
        if (interface_type) *interface_type = static_cast<uint16_t>(r->type);
    }
    return status;
}

VQLINK_API int vqlink_send(int handle, int reply_flag, const char *format, ...) {
    Locked p;
    std::vector<char> text(vqtrace::kMaxText, '\0');
    va_list args;
    va_start(args, format);
    // The text is compared with the trace, so numbers must not depend on the program's locale: 1.5
    // must not turn into 1,5. uselocale affects the calling thread only. If the C locale could not
    // be made, a null argument leaves the current one in place.
    locale_t previous = uselocale(p.c_locale());
    std::vsnprintf(text.data(), text.size(), format ? format : "", args);
    uselocale(previous);
    va_end(args);
    Call c = actual(Op::send, handle);
    c.flag = reply_flag;
    c.text = text.data();
    return status_of(p, c);
}

VQLINK_API int vqlink_receive(int handle, int reply_flag, const char *format, ...) {
    Locked p;
    Call c = actual(Op::receive, handle);
    c.flag = reply_flag;
    c.format = format ? format : "";
    const Call *r = nullptr;
    int status = status_of(p, c, &r);
    // The recorded reply is scanned into the caller's variables with the caller's own format. The
    // arguments must not be touched when the call was refused or recorded as failed, as there is
    // no reply to scan.
    if (r && status >= 0) {
        va_list args;
        va_start(args, format);
        locale_t previous = uselocale(p.c_locale());
        const int fields = format ? std::vsscanf(r->text.c_str(), format, args) : -1;
        uselocale(previous);
        va_end(args);
        // One converted field is enough to keep the recorded status. None, an empty reply or a
        // null format gives the parse failure, although the recorded call already counts as
        // replayed.
        if (fields < 1) status = kParseFailed;
    }
    return status;
}

VQLINK_API int vqlink_strout(int handle, const char *text, uint32_t count) {
    Locked p;
    Call c = actual(Op::strout, handle);
    // The length comes from count and not from a terminator, so the text may contain null bytes. A
    // null pointer leaves the text empty and the count 0.
    if (text) c.text.assign(text, count < vqtrace::kMaxText ? count : vqtrace::kMaxText);
    c.count = static_cast<uint32_t>(c.text.size());
    return status_of(p, c);
}

VQLINK_API int vqlink_blkin(int handle, uint32_t address, uint32_t count, void *destination) {
    Locked p;
    Call c = actual(Op::blkin, handle);
    c.address = address;
    c.count = count;
    const Call *r = nullptr;
    const int status = status_of(p, c, &r);
    // A block of zero bytes needs no destination, so this return comes before the null check.
    if (!r || status < 0 || count == 0) return status;
    // The destination must have room for count bytes. The matched call was recorded with the same
    // count, in either mode, so the recorded block fits.
    if (!destination || !p->read_block(*r, static_cast<unsigned char *>(destination))) return vqreplay::kTrace;
    return status;
}

VQLINK_API int vqlink_blkout(int handle, uint32_t address, uint32_t count, const void *source) {
    Locked p;
    Call c = actual(Op::blkout, handle);
    c.address = address;
    c.count = count;
    std::span<const unsigned char> written;
    // A null source leaves the span empty, and the player then checks only address and count,
    // unless the count is 0 as well.
    if (source) written = {static_cast<const unsigned char *>(source), count};
    return status_of(p, c, nullptr, written);
}

VQLINK_API uint32_t vqlink_block_buffer_addr(int handle) { return value_of(Op::block_buffer_addr, handle); }
VQLINK_API uint32_t vqlink_maximum_transfer_size(int handle) { return value_of(Op::maximum_transfer_size, handle); }
VQLINK_API uint32_t vqlink_upload_buffer_size(int handle) { return value_of(Op::upload_buffer_size, handle); }
VQLINK_API uint32_t vqlink_download_buffer_size(int handle) { return value_of(Op::download_buffer_size, handle); }

VQLINK_API int vqlink_tmo_disable(int handle, int32_t *saved) {
    Locked p;
    const Call *r = nullptr;
    const int status = status_of(p, actual(Op::tmo_disable, handle), &r);
    // Hands back the recorded timeout, which the program would normally pass to vqlink_tmo_enable,
    // where strict mode compares it with the recorded value.
    if (r && status >= 0 && saved) *saved = static_cast<int32_t>(r->number);
    return status;
}

VQLINK_API int vqlink_tmo_enable(int handle, int32_t saved) {
    Locked p;
    Call c = actual(Op::tmo_enable, handle);
    c.number = saved;
    return status_of(p, c);
}

VQLINK_API int vqlink_clear(int handle) {
    Locked p;
    return status_of(p, actual(Op::clear, handle));
}

VQLINK_API int vqlink_abort(int handle, const char *command) {
    Locked p;
    Call c = actual(Op::abort, handle);
    c.text = command ? std::string(command, strnlen(command, vqtrace::kMaxText)) : "";
    return status_of(p, c);
}

VQLINK_API int vqlink_error_description(int32_t first, int32_t second) {
    Locked p;
    // Played as a global call, so the handle is a placeholder; the two numbers identify the call.
    Call c = actual(Op::error_description, 0);
    c.number = first;
    c.second = second;
    return status_of(p, c);
}

VQLINK_API int vqlink_instr_revision_query(int handle, float *revision) {
    Locked p;
    const Call *r = nullptr;
    const int status = status_of(p, actual(Op::instr_revision_query, handle), &r);
    if (r && status >= 0 && revision) *revision = static_cast<float>(r->revision);
    return status;
}

}  // extern "C"
