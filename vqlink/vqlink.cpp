// Stand-in for the maker's instrument I/O library: emulated instruments held in memory,
// registered and scripted through vqlink_control.h. Every hardware-path test runs on it.
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vqlink_control.h"

namespace {

// One log entry for a status-returning operation on an open session, failed ones included. Fields
// an operation does not use keep their defaults; only kind must be given, as in Event e{kind}.
struct Event {
    vqlinkctl_kind kind;
    int flag = 0;
    std::string format{};
    std::string text{};
    uint32_t address = 0;
    uint32_t count = 0;
    int result = 0;
};

// Held by unique_ptr in the registry, so its address stays put while more instruments are added
// and sessions can point at it. add_failure, last_handle and last_add_type are guarded by the
// registry lock, not by the lock below.
struct Instrument {
    std::string resource;
    vqlinkctl_config config{};
    std::vector<unsigned char> memory;
    // Further address windows (registers far above the memory), each {base, bytes}.
    std::vector<std::pair<uint32_t, std::vector<unsigned char>>> regions;
    int add_failure = 0;
    int last_handle = 0;
    int last_add_type = -1;
    std::mutex lock;  // guards every session of this instrument and its memory
};

// State of one handle. A removed session stays in the registry with open set to false, so its log
// and counters can still be read after vqlink_remove.
struct Session {
    int handle = 0;
    Instrument *instrument = nullptr;
    bool open = true;
    std::deque<Event> log;
    std::deque<std::string> replies;
    std::map<std::string, std::string> answers;
    vqlinkctl_responder responder = nullptr;
    void *responder_context = nullptr;
    vqlinkctl_format_responder format_responder = nullptr;
    void *format_responder_context = nullptr;
    // The text of the latest successful send with a reply flag. query_pending below tells a
    // timeout from a receive that had no query before it.
    std::string last_query;
    bool query_pending = false;
    size_t operations = 0;
    size_t fail_at = 0;
    int fail_status = 0;
    std::string fail_substring;
    int fail_substring_status = 0;
    int32_t timeout = 0;
    bool timeout_disabled = false;
};

// Owns the instruments and sessions. The registry lock is released before an instrument lock is
// taken; keep it so, and the two can never deadlock against each other.
struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<Instrument>> instruments;
    std::map<int, std::unique_ptr<Session>> sessions;
    // Not set back by vqlinkctl_reset, so a handle from before a reset stays unknown and cannot
    // name a newer session.
    int next_handle = 0x1000;
};

Registry &registry() {
    static Registry r;
    return r;
}

// Numbers are formatted and parsed in the C locale whatever the application has set.
class CLocale {
public:
    // Switches this thread only; the destructor puts back the earlier locale. Without the switch,
    // a locale with a decimal comma would read 1.5 as 1 and stop at the point.
    CLocale() : previous_(uselocale(c_locale())) {}
    ~CLocale() { uselocale(previous_); }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    static locale_t c_locale() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t previous_;
};

// The lock covers only the lookup. The returned pointer stays good until vqlinkctl_reset, because
// sessions are not erased anywhere else.
Session *find_session(int handle) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.sessions.find(handle);
    return it == r.sessions.end() ? nullptr : it->second.get();
}

// The caller must hold the registry lock. When a name is registered twice, the first instrument
// wins.
Instrument *find_instrument(const char *resource) {
    if (resource == nullptr) return nullptr;
    for (auto &i : registry().instruments)
        if (i->resource == resource) return i.get();
    return nullptr;
}

// One status-returning operation on an open session: counts it and applies an injected
// failure of the n-th operation. Returns 0 to go on or the status to fail with.
int begin_operation(Session &s) {
    // Failed operations count too. fail_at is cleared when it is hit, so the planned failure
    // strikes once.
    ++s.operations;
    if (s.fail_at != 0 && s.operations == s.fail_at) {
        s.fail_at = 0;
        return s.fail_status;
    }
    return 0;
}

// Unlike fail_at this stays in force: each text that contains the substring fails until
// vqlinkctl_fail_matching sets another one or null.
int matching_failure(const Session &s, const std::string &text) {
    if (!s.fail_substring.empty() && text.find(s.fail_substring) != std::string::npos)
        return s.fail_substring_status;
    return 0;
}

std::string vformat(const char *format, va_list args) {
    CLocale c;
    // The first pass uses up its va_list, so it runs on a copy and leaves args for the second. For
    // %d with 42 it returns 2; the buffer takes 3 bytes to hold the terminator and is then cut
    // back to 2.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Runs @p body for an open session under its instrument lock; unknown or removed handles fail.
template <class Body>
int with_session(int handle, Body &&body) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    // The mutex is not recursive, so body must not take it again. open is checked only once the
    // lock is held, since another thread may just have removed the session.
    std::lock_guard<std::mutex> g(s->instrument->lock);
    if (!s->open) return VQLINK_ERR_NO_INSTRUMENT;
    return body(*s);
}

// The plain getters neither log nor count an operation, so planned failures do not touch them; 0
// stands for an unknown or removed handle.
template <class Get>
uint32_t config_value(int handle, Get &&get) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->open ? get(s->instrument->config) : 0;
}

int record(Session &s, Event e) {
    int r = e.result;
    s.log.push_back(std::move(e));
    return r;
}

// Tries the sources in a fixed order: queued replies, the answer set for last_query, the
// responder, then the format responder. Queued replies are used up one by one, while an answer can
// be given again and again. Responders run under the instrument lock, so they must not call
// functions here that take it.
bool next_reply(Session &s, const char *format, std::string &reply) {
    if (!s.replies.empty()) {
        reply = std::move(s.replies.front());
        s.replies.pop_front();
        return true;
    }
    if (auto it = s.answers.find(s.last_query); it != s.answers.end()) {
        reply = it->second;
        return true;
    }
    if (s.responder != nullptr) {
        // Holds 65536 bytes. The last one is set to zero after the call, so a responder that fills
        // the whole buffer still yields a terminated string. A non-zero return passes the request
        // on to the next source.
        std::vector<char> buffer(1 << 16, '\0');
        if (s.responder(s.responder_context, s.handle, s.last_query.c_str(), buffer.data(),
                        buffer.size()) == 0) {
            buffer.back() = '\0';
            reply = buffer.data();
            return true;
        }
    }
    if (s.format_responder != nullptr) {
        std::vector<char> buffer(1 << 16, '\0');
        if (s.format_responder(s.format_responder_context, s.handle, s.last_query.c_str(),
                               format != nullptr ? format : "", buffer.data(), buffer.size()) == 0) {
            buffer.back() = '\0';
            reply = buffer.data();
            return true;
        }
    }
    return false;
}

// The bytes [address, address + count) in the memory or in one region, or null.
unsigned char *locate(Instrument &instrument, uint32_t address, uint32_t count) {
    // Added in 64 bits: address 0xFFFFFFF0 with count 0x20 gives 0x100000010. In 32 bits the sum
    // would wrap to 0x10 and seem to lie inside the memory.
    uint64_t end = static_cast<uint64_t>(address) + count;
    if (end <= instrument.memory.size()) return instrument.memory.data() + address;
    // The span must fit whole into one region; adjacent regions are not joined. With a region of
    // 0x100 bytes at 0x80000000, address 0x800000F0 with count 0x20 ends at 0x80000110 and does
    // not match.
    for (auto &[base, bytes] : instrument.regions)
        if (address >= base && end <= static_cast<uint64_t>(base) + bytes.size())
            return bytes.data() + (address - base);
    return nullptr;
}

int block_access(int handle, vqlinkctl_kind kind, uint32_t address, uint32_t count, void *in,
                 const void *out) {
    return with_session(handle, [&](Session &s) {
        Event e{kind};
        e.address = address;
        e.count = count;
        // A planned failure comes before the address check and moves no bytes.
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        unsigned char *bytes = locate(*s.instrument, address, count);
        // A null buffer is refused only when there are bytes to move; a zero count at an address
        // in range succeeds and is logged.
        if (bytes == nullptr || (count != 0 && (in == nullptr && out == nullptr))) {
            e.result = VQLINK_ERR_ADDRESS;
            return record(s, e);
        }
        if (count != 0) {
            if (kind == VQLINKCTL_BLKIN)
                std::memcpy(in, bytes, count);
            else
                std::memcpy(bytes, out, count);
        }
        return record(s, e);
    });
}

}  // namespace

extern "C" {

// The sizes fit together: 2 MiB from the block buffer address 0x100000 end at 0x300000, inside the
// 4 MiB of memory that reach 0x400000.
vqlinkctl_config vqlinkctl_default_config(uint32_t model) {
    vqlinkctl_config c{};
    c.model = model;
    c.interface_type = 2;
    c.revision = 7.0f;
    c.block_buffer_addr = 0x100000;
    c.maximum_transfer_size = 1u << 20;
    c.upload_buffer_size = 2u << 20;
    c.download_buffer_size = 2u << 20;
    c.memory_size = 4u << 20;
    c.timeout = 2000;
    return c;
}

void vqlinkctl_reset(void) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Sessions go first because they hold bare pointers to instruments. No other call may still be
    // using a session, since the pointers from find_session end here.
    r.sessions.clear();
    r.instruments.clear();
}

// Copies the configuration and fills the memory with zeros. The order of registration is also the
// index order of vqlink_card.
int vqlinkctl_register(const char *resource, const vqlinkctl_config *config) {
    if (resource == nullptr || config == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto instrument = std::make_unique<Instrument>();
    instrument->resource = resource;
    instrument->config = *config;
    instrument->memory.assign(config->memory_size, 0);
    r.instruments.push_back(std::move(instrument));
    return 0;
}

// The failure applies to each later add until status 0 clears it.
int vqlinkctl_fail_add(const char *resource, int status) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Instrument *i = find_instrument(resource);
    if (i == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    i->add_failure = status;
    return 0;
}

// Gives the type of the latest add, even one refused through vqlinkctl_fail_add; -1 means that
// none was tried or the name is unknown.
int vqlinkctl_add_interface_type(const char *resource) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Instrument *i = find_instrument(resource);
    return i == nullptr ? -1 : i->last_add_type;
}

// The latest handle given out, even after its removal; 0 means none.
int vqlinkctl_handle(const char *resource) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Instrument *i = find_instrument(resource);
    return i == nullptr ? 0 : i->last_handle;
}

size_t vqlinkctl_event_count(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->log.size();
}

int vqlinkctl_event_at(int handle, size_t index, vqlinkctl_event *event) {
    Session *s = find_session(handle);
    if (s == nullptr || event == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    if (index >= s->log.size()) return VQLINK_ERR_NO_INSTRUMENT;
    const Event &e = s->log[index];
    event->kind = e.kind;
    event->flag = e.flag;
    // The pointers lead into the log entry itself. Appending to a deque leaves its elements in
    // place, so they last until vqlinkctl_clear_log or vqlinkctl_reset.
    event->format = e.format.c_str();
    event->text = e.text.c_str();
    event->length = static_cast<uint32_t>(e.text.size());
    event->address = e.address;
    event->count = e.count;
    event->result = e.result;
    return 0;
}

// Empties the log but not the operation counter, so a failure planned by number stays on target.
void vqlinkctl_clear_log(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    s->log.clear();
}

int vqlinkctl_push_reply(int handle, const char *reply) {
    Session *s = find_session(handle);
    if (s == nullptr || reply == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    s->replies.emplace_back(reply);
    return 0;
}

// The query must equal the formatted send text exactly. A null reply removes the answer; otherwise
// it replaces any earlier one.
int vqlinkctl_set_answer(int handle, const char *query, const char *reply) {
    Session *s = find_session(handle);
    if (s == nullptr || query == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    if (reply == nullptr)
        s->answers.erase(query);
    else
        s->answers[query] = reply;
    return 0;
}

int vqlinkctl_set_responder(int handle, vqlinkctl_responder responder, void *context) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    s->responder = responder;
    s->responder_context = context;
    return 0;
}

int vqlinkctl_set_format_responder(int handle, vqlinkctl_format_responder responder, void *context) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    s->format_responder = responder;
    s->format_responder_context = context;
    return 0;
}

// Counts queued replies only, not answers or responders.
size_t vqlinkctl_pending_replies(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->replies.size();
}

// Reaches the memory shared by all sessions of the instrument. It is not logged or counted, and it
// still works after the session was removed.
int vqlinkctl_memory_write(int handle, uint32_t address, const void *data, uint32_t count) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    unsigned char *bytes = locate(*s->instrument, address, count);
    if (bytes == nullptr) return VQLINK_ERR_ADDRESS;
    if (count) std::memcpy(bytes, data, count);
    return 0;
}

int vqlinkctl_memory_read(int handle, uint32_t address, void *data, uint32_t count) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    unsigned char *bytes = locate(*s->instrument, address, count);
    if (bytes == nullptr) return VQLINK_ERR_ADDRESS;
    if (count) std::memcpy(data, bytes, count);
    return 0;
}

int vqlinkctl_memory_region(int handle, uint32_t base, uint32_t size) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    // The end may equal 0x100000000: base 0xFFFFF000 with size 0x1000 reaches the last address,
    // and one byte more is refused. locate() tries the memory first, so the memory wins where it
    // holds the whole span.
    if (static_cast<uint64_t>(base) + size > 0x100000000ull) return VQLINK_ERR_ADDRESS;
    s->instrument->regions.emplace_back(base, std::vector<unsigned char>(size, 0));
    return 0;
}

// Hands out the live bytes without the lock, so the caller must keep other threads from using them
// meanwhile. The memory is sized once, at registration, so the pointer holds until
// vqlinkctl_reset.
unsigned char *vqlinkctl_memory(int handle, uint32_t *size) {
    Session *s = find_session(handle);
    if (s == nullptr) return nullptr;
    if (size) *size = static_cast<uint32_t>(s->instrument->memory.size());
    return s->instrument->memory.data();
}

int32_t vqlinkctl_timeout(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->timeout;
}

int vqlinkctl_timeout_disabled(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->timeout_disabled ? 1 : 0;
}

int vqlinkctl_fail_nth(int handle, size_t n, int status) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    // Counts from now: with 5 operations done, n = 1 stores 6 and the very next one fails. n = 0
    // cancels the plan.
    s->fail_at = n == 0 ? 0 : s->operations + n;
    s->fail_status = status;
    return 0;
}

int vqlinkctl_fail_matching(int handle, const char *substring, int status) {
    Session *s = find_session(handle);
    if (s == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    s->fail_substring = substring == nullptr ? "" : substring;
    s->fail_substring_status = status;
    return 0;
}

size_t vqlinkctl_operation_count(int handle) {
    Session *s = find_session(handle);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> g(s->instrument->lock);
    return s->operations;
}

// ---------------------------------------------------------------------------------------
// The I/O library operations.

int vqlink_add(const char *resource, uint16_t interface_type, int *handle) {
    if (handle == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Instrument *i = find_instrument(resource);
    if (i == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    i->last_add_type = interface_type;
    if (i->add_failure != 0) return i->add_failure;
    auto s = std::make_unique<Session>();
    s->handle = r.next_handle++;
    s->instrument = i;
    s->timeout = i->config.timeout;
    i->last_handle = s->handle;
    *handle = s->handle;
    r.sessions[s->handle] = std::move(s);
    return 0;
}

int vqlink_remove(int *handle) {
    if (handle == nullptr) return VQLINK_ERR_NO_INSTRUMENT;
    return with_session(*handle, [&](Session &s) {
        Event e{VQLINKCTL_REMOVE};
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        // Only marks the session closed; a planned failure above leaves it open. The caller's
        // handle is not changed, and later operations on it return VQLINK_ERR_NO_INSTRUMENT
        // without a log entry.
        s.open = false;
        return record(s, e);
    });
}

uint32_t vqlink_model(int handle) {
    return config_value(handle, [](const vqlinkctl_config &c) { return c.model; });
}

int vqlink_card(char *resource, uint16_t *interface_type, int index) {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    if (index < 0 || static_cast<size_t>(index) >= r.instruments.size()) {
        // No such card: an empty entry of no interface type, so nothing stale is offered.
        if (resource != nullptr) resource[0] = '\0';
        if (interface_type != nullptr) *interface_type = 0xffff;
        return 1;
    }
    const Instrument &i = *r.instruments[static_cast<size_t>(index)];
    if (resource != nullptr) {
        // strncpy pads a short name with zeros up to 255 bytes, so callers should give 256 bytes
        // whatever the length of the name. A name of 300 characters is cut to 255.
        std::strncpy(resource, i.resource.c_str(), 255);
        resource[255 < i.resource.size() ? 255 : i.resource.size()] = '\0';
    }
    if (interface_type != nullptr) *interface_type = i.config.interface_type;
    return 0;
}

int vqlink_send(int handle, int reply_flag, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format != nullptr ? vformat(format, args) : std::string{};
    va_end(args);
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_SEND};
        e.flag = reply_flag;
        e.format = format != nullptr ? format : "";
        e.text = text;
        // Both failure checks come before last_query is set, so a failed send leaves the earlier
        // query in force.
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        if (int f = matching_failure(s, text)) {
            e.result = f;
            return record(s, e);
        }
        // A send without the reply flag leaves the last query and its pending state alone.
        if (reply_flag != 0) {
            s.last_query = text;
            s.query_pending = true;
        }
        return record(s, e);
    });
}

int vqlink_receive(int handle, int reply_flag, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The body can use args by reference because with_session runs it before returning; va_end
    // then follows on success and failure alike.
    int result = with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_RECEIVE};
        e.flag = reply_flag;
        e.format = format != nullptr ? format : "";
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        std::string reply;
        if (!next_reply(s, format, reply)) {
            e.result = s.query_pending ? VQLINK_ERR_TIMEOUT : VQLINK_ERR_NO_QUERY;
            return record(s, e);
        }
        // The reply counts as consumed even if parsing fails below.
        s.query_pending = false;
        e.text = reply;
        int fields;
        {
            CLocale c;
            // With %f,%f a reply of 1.5 fills one field and succeeds; abc fills none and gives
            // VQLINK_ERR_PARSE, as does a null format.
            fields = format != nullptr ? std::vsscanf(reply.c_str(), format, args) : -1;
        }
        // Like scanf: fewer fields than asked for is fine; not even the first one fails.
        e.result = fields >= 1 ? 0 : VQLINK_ERR_PARSE;
        return record(s, e);
    });
    va_end(args);
    return result;
}

int vqlink_strout(int handle, const char *text, uint32_t count) {
    // Takes exactly count bytes, zero bytes included, so text must be at least that long.
    std::string bytes = text != nullptr ? std::string(text, count) : std::string{};
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_STROUT};
        e.text = bytes;
        e.count = count;
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        if (int f = matching_failure(s, bytes)) {
            e.result = f;
            return record(s, e);
        }
        // Unlike vqlink_send, this does not touch last_query, so a later receive still answers the
        // earlier query.
        return record(s, e);
    });
}

int vqlink_blkin(int handle, uint32_t address, uint32_t count, void *destination) {
    return block_access(handle, VQLINKCTL_BLKIN, address, count, destination, nullptr);
}

int vqlink_blkout(int handle, uint32_t address, uint32_t count, const void *source) {
    return block_access(handle, VQLINKCTL_BLKOUT, address, count, nullptr, source);
}

uint32_t vqlink_block_buffer_addr(int handle) {
    return config_value(handle, [](const vqlinkctl_config &c) { return c.block_buffer_addr; });
}

uint32_t vqlink_maximum_transfer_size(int handle) {
    return config_value(handle, [](const vqlinkctl_config &c) { return c.maximum_transfer_size; });
}

uint32_t vqlink_upload_buffer_size(int handle) {
    return config_value(handle, [](const vqlinkctl_config &c) { return c.upload_buffer_size; });
}

uint32_t vqlink_download_buffer_size(int handle) {
    return config_value(handle, [](const vqlinkctl_config &c) { return c.download_buffer_size; });
}

int vqlink_tmo_disable(int handle, int32_t *saved) {
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_TMO_DISABLE};
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        // A second disable without an enable in between saves 0, so only the value from the first
        // call restores the old timeout.
        if (saved != nullptr) *saved = s.timeout;
        s.timeout = 0;
        s.timeout_disabled = true;
        return record(s, e);
    });
}

int vqlink_tmo_enable(int handle, int32_t saved) {
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_TMO_ENABLE};
        // Logged in an unsigned field: -1 shows up as 4294967295.
        e.count = static_cast<uint32_t>(saved);
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        s.timeout = saved;
        s.timeout_disabled = false;
        return record(s, e);
    });
}

int vqlink_clear(int handle) {
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_CLEAR};
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        // Logs the call only; queued replies and a pending query stay as they are.
        return record(s, e);
    });
}

int vqlink_abort(int handle, const char *command) {
    std::string text = command != nullptr ? command : "";
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_ABORT};
        e.text = text;
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        // The command is checked just as sent text is, so vqlinkctl_fail_matching reaches aborts
        // too.
        if (int f = matching_failure(s, text)) {
            e.result = f;
            return record(s, e);
        }
        return record(s, e);
    });
}

int vqlink_error_description(int32_t first, int32_t second) {
    // The stand-in has no texts; it echoes the first code so callers can see it passed through.
    (void)second;
    return first;
}

int vqlink_instr_revision_query(int handle, float *revision) {
    return with_session(handle, [&](Session &s) {
        Event e{VQLINKCTL_REVISION};
        if (int f = begin_operation(s)) {
            e.result = f;
            return record(s, e);
        }
        // Written only on success; after a planned failure the caller's float keeps its value.
        if (revision != nullptr) *revision = s.instrument->config.revision;
        return record(s, e);
    });
}

}  // extern "C"
