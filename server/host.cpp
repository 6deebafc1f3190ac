/*
 * Tracks which client owns which open instrument session and closes instruments when their last
 * session goes. A Lease stream registers a client name. The session calls first check the access
 * token and then that name, and a session is found only for the client that holds it. Several
 * sessions may point at one instrument, which is shared by name and closed only after the last of
 * them is removed. The tables are changed under map_lock_, while each instrument carries a pointer
 * to the lock held when it is closed. Shutdown first ends the leases and leaves their sessions in
 * place; close_everything then closes what remains.
 */
#include "host.hpp"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "log.hpp"

namespace vqserver {

namespace {

constexpr std::size_t kMaxTextArgument = VQSCOPE_TEXT_SIZE - 1;
constexpr std::size_t kMaxShareName = 64;
constexpr const char *kClientKey = "vqscope-client";

// Returns an empty string when the key is absent, so callers treat a missing entry and an empty
// one alike. The value is a view without a terminator, hence the copy by pointer and size.
std::string metadata(const grpc::ServerContextBase *ctx, const char *key) {
    const auto &entries = ctx->client_metadata();
    auto it = entries.find(key);
    if (it == entries.end()) return {};
    return std::string(it->second.data(), it->second.size());
}

// Each draw supplies eight hex digits, lowest four bits first, until 2 * bytes digits exist. For
// 16 bytes that is four draws and 32 digits; for 5 bytes the second draw gives only two digits.
std::string random_hex(std::size_t bytes) {
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; i += 4) {
        unsigned value = device();
        for (int k = 0; k < 8 && out.size() < 2 * bytes; ++k, value >>= 4) out.push_back(digits[value & 15]);
    }
    return out;
}

}  // namespace

std::string text_reply(const char *text) {
    std::string out(text, strnlen(text, kTextBuffer - 1));
    for (char &c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

// An embedded NUL is refused because code reading the text as a C string would stop there and see
// a different, shorter argument.
bool text_argument(const std::string &text) {
    return text.size() <= kMaxTextArgument && text.find('\0') == std::string::npos;
}

grpc::Status invalid(const char *argument) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, std::string("argument out of range: ") + argument);
}

bool same_secret(std::string_view a, std::string_view b) {
    // Every byte of the longer one is visited whatever differs, so timing tells only lengths.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Differing lengths must set a bit here: bytes past the end count as 0 below, so "ab" and "ab"
    // followed by a NUL would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Bits are only ever added, so a mismatch at any position survives to the end without an
        // early exit.
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

Host::Host(Options options) : options_(std::move(options)) {
    std::random_device device;
    // Two 32-bit draws fill the upper and lower halves of the 64-bit state that new_id steps
    // through.
    id_state_ = (static_cast<unsigned long long>(device()) << 32) | device();
}

Host::~Host() { close_everything(); }

grpc::Status Host::no_session() {
    // The same answer whether the session never existed or belongs to someone else.
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such session for this client");
}

grpc::Status Host::authorize(const grpc::ServerContextBase *ctx) const {
    const std::string given = metadata(ctx, "authorization");
    constexpr std::string_view scheme = "Bearer ";
    // The scheme must match exactly, including case and the single space. Only what follows it is
    // compared with the token.
    if (given.size() < scheme.size() || given.compare(0, scheme.size(), scheme) != 0 ||
        !same_secret(std::string_view(given).substr(scheme.size()), options_.token))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing or wrong access token");
    return grpc::Status::OK;
}

// The token is checked before the name, so an unauthenticated caller learns nothing about leases.
// The lock is released on return, so the client may vanish right afterwards; open and attach
// therefore look it up again before they add a session.
grpc::Status Host::client_of(const grpc::ServerContextBase *ctx, std::string &client) const {
    if (grpc::Status s = authorize(ctx); !s.ok()) return s;
    client = metadata(ctx, kClientKey);
    std::lock_guard<std::mutex> hold(const_cast<std::mutex &>(map_lock_));
    if (client.empty() || clients_.find(client) == clients_.end())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                            "no lease: open the Session.Lease stream and send its client name");
    return grpc::Status::OK;
}

// Call with map_lock_ held, since it advances id_state_ and searches sessions_. The mask keeps 31
// bits, so an id is never negative, and 0 is skipped because open reports it when there is no
// session.
int Host::new_id() {
    for (;;) {
        // splitmix64: well spread, so ids say nothing about each other.
        unsigned long long z = (id_state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        const int id = static_cast<int>((z ^ (z >> 31)) & 0x7fffffff);
        if (id != 0 && sessions_.find(id) == sessions_.end()) return id;
    }
}

grpc::Status Host::find(grpc::ServerContextBase *ctx, int id, std::shared_ptr<Instrument> &out) {
    std::string client;
    if (grpc::Status s = client_of(ctx, client); !s.ok()) return s;
    std::lock_guard<std::mutex> hold(map_lock_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second.client != client) return no_session();
    // The shared pointer keeps the Instrument object in memory after the lock is released, even if
    // another thread removes the session meanwhile.
    out = it->second.instrument;
    return grpc::Status::OK;
}

// Two results come back: the gRPC status tells whether the request was handled, and status carries
// the driver's answer. A driver refusal is therefore OK with a negative status and id 0.
grpc::Status Host::open(grpc::ServerContextBase *ctx, const std::string &resource,
                        const std::function<int(int *driver)> &open_driver, int &status, int &id) {
    id = 0;
    std::string client;
    if (grpc::Status s = client_of(ctx, client); !s.ok()) return s;
    if (!text_argument(resource)) return invalid("resource");
    if (!accepting()) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
    auto instrument = std::make_shared<Instrument>();
    instrument->resource = resource;
    {
        std::lock_guard<std::mutex> opening(open_lock_);
        // Opening a simulated instrument resets the one simulator every simulated handle uses.
        const bool simulated = resource.find("SIM") != std::string::npos;
        std::unique_lock<std::mutex> sim(sim_lock_, std::defer_lock);
        // The lock has to be chosen from the resource text, because the driver says whether the
        // instrument is simulated only after opening it. A resource such as "SIM VQ7312 VXI" takes
        // it.
        if (simulated) sim.lock();
        int driver = 0;
        status = open_driver(&driver);
        if (status < 0) {
            log_line("open refused: client %.8s resource %s status %d", client.c_str(), quoted(resource).c_str(), status);
            return grpc::Status::OK;
        }
        instrument->driver = driver;
        instrument->simulated = status == 1;
        // Simulated instruments all point at the same lock, so work under it on one excludes work
        // on the others; a real instrument has its own.
        instrument->lock = instrument->simulated ? &sim_lock_ : &instrument->own_lock;
        if (options_.on_open) options_.on_open(resource, driver);
    }
    std::lock_guard<std::mutex> hold(map_lock_);
    if (clients_.find(client) == clients_.end()) {
        // The client went away while its instrument opened.
        std::lock_guard<std::mutex> closing(*instrument->lock);
        // The instrument is not in sessions_ yet, so no later cleanup would find it; it has to be
        // closed here. The locks taken for opening were released at the end of the block above, so
        // this lock can be taken again.
        vqscopeM_close(instrument->driver);
        return grpc::Status(grpc::StatusCode::CANCELLED, "client went away");
    }
    id = new_id();
    sessions_[id] = Entry{client, instrument};
    held_[client].insert(id);
    log_line("session %d opened: client %.8s resource %s%s", id, client.c_str(), quoted(resource).c_str(),
             instrument->simulated ? " (simulated)" : "");
    return grpc::Status::OK;
}

// Call with map_lock_ held. A returned instrument has lost its last session and the caller must
// close it; null means an unknown id or an instrument still in use. If sessions 5 and 9 share one,
// removing 5 gives null and keeps the shared name, and removing 9 gives the instrument and frees
// the name.
std::shared_ptr<Instrument> Host::remove(int id) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    std::shared_ptr<Instrument> instrument = it->second.instrument;
    auto held = held_.find(it->second.client);
    if (held != held_.end()) {
        held->second.erase(id);
        if (held->second.empty()) held_.erase(held);
    }
    // Erased before the search below, or the session would find itself and the instrument would
    // never count as unused. The instrument was copied out first because this destroys the entry.
    sessions_.erase(it);
    for (const auto &[other, entry] : sessions_)
        if (entry.instrument == instrument) return nullptr;  // still used by a sharing session
    if (!instrument->shared_as.empty()) shared_.erase(instrument->shared_as);
    return instrument;
}

// The callers release map_lock_ first, so waiting for a long driver call here does not block the
// session tables. With a null instrument nothing is closed and status becomes 0.
void Host::close_instrument(const std::shared_ptr<Instrument> &instrument, int id, const char *why, int *status) {
    int result = 0;
    if (instrument) {
        std::lock_guard<std::mutex> hold(*instrument->lock);  // waits for the call in progress
        // The closed flag, read and set under the instrument's lock, keeps the driver handle from
        // being closed twice.
        if (!instrument->closed) result = vqscopeM_close(instrument->driver);
        instrument->closed = true;
    }
    if (status) *status = result;
    log_line("session %d closed: %s%s", id, why, instrument ? "" : " (instrument stays open for its other sessions)");
}

grpc::Status Host::close(grpc::ServerContextBase *ctx, int id, int &status) {
    std::shared_ptr<Instrument> instrument;
    if (grpc::Status s = find(ctx, id, instrument); !s.ok()) return s;
    std::shared_ptr<Instrument> last;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        // The lock was free between find and here, so a second close of the same id may have won;
        // that caller gets the same answer as for an unknown session.
        if (sessions_.find(id) == sessions_.end()) return no_session();  // closed meanwhile
        last = remove(id);
    }
    close_instrument(last, id, "closed by its client", &status);
    return grpc::Status::OK;
}

grpc::Status Host::share(grpc::ServerContextBase *ctx, int id, const std::string &name) {
    std::shared_ptr<Instrument> instrument;
    if (grpc::Status s = find(ctx, id, instrument); !s.ok()) return s;
    if (name.empty() || name.size() > kMaxShareName) return invalid("name");
    for (char c : name)
        if (c < 0x21 || c > 0x7e) return invalid("name");
    std::lock_guard<std::mutex> hold(map_lock_);
    if (!instrument->shared_as.empty() && instrument->shared_as != name)
        return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "session is shared under another name");
    auto it = shared_.find(name);
    // Sharing again under the same name succeeds. An entry whose instrument no longer exists locks
    // to null, differs from this one and is refused like a name in use.
    if (it != shared_.end() && it->second.lock() != instrument)
        return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "name in use");
    shared_[name] = instrument;
    instrument->shared_as = name;
    log_line("session %d shared as %s", id, quoted(name).c_str());
    return grpc::Status::OK;
}

grpc::Status Host::attach(grpc::ServerContextBase *ctx, const std::string &name, int &id, std::string &resource) {
    std::string client;
    if (grpc::Status s = client_of(ctx, client); !s.ok()) return s;
    if (!accepting()) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
    std::lock_guard<std::mutex> hold(map_lock_);
    auto it = shared_.find(name);
    std::shared_ptr<Instrument> instrument = it == shared_.end() ? nullptr : it->second.lock();
    // The client is looked up again under the same lock that adds the session; one added for a
    // dropped client would miss that client's cleanup.
    if (!instrument || clients_.find(client) == clients_.end())
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "nothing shared under that name");
    id = new_id();
    sessions_[id] = Entry{client, instrument};
    held_[client].insert(id);
    resource = instrument->resource;
    log_line("session %d opened: client %.8s attached to %s", id, client.c_str(), quoted(name).c_str());
    return grpc::Status::OK;
}

// The sessions listed are the given client's own, but the two counts cover the whole server.
void Host::list(const std::string &client, std::vector<std::pair<int, std::shared_ptr<Instrument>>> &out,
                std::size_t &clients, std::size_t &sessions) {
    std::lock_guard<std::mutex> hold(map_lock_);
    for (const auto &[id, entry] : sessions_)
        if (entry.client == client) out.emplace_back(id, entry.instrument);
    clients = clients_.size();
    sessions = sessions_.size();
}

std::size_t Host::session_count() {
    std::lock_guard<std::mutex> hold(map_lock_);
    return sessions_.size();
}

void Host::add_client(const std::shared_ptr<Lease> &lease) {
    std::lock_guard<std::mutex> hold(map_lock_);
    std::string name;
    do name = random_hex(16);
    while (clients_.find(name) != clients_.end());
    // Named before it is listed: from then on shutdown may end it on another thread.
    lease->client_ = name;
    clients_[name] = lease;
}

void Host::drop_lease(Lease &lease, const char *why) {
    std::string client;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        // The name is empty when the stream was refused before add_client, and then there is
        // nothing to drop.
        client = lease.client_;
    }
    if (!client.empty()) drop_client(client, why);
}

void Host::drop_client(const std::string &client, const char *why) {
    std::vector<std::pair<int, std::shared_ptr<Instrument>>> closing;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        clients_.erase(client);
        // At shutdown the sessions stay until the calls in flight are done.
        if (!accepting()) return;
        auto held = held_.find(client);
        if (held == held_.end()) return;
        // A copy, because remove erases each id from the held set and finally the set itself while
        // this loop runs.
        const std::set<int> ids = held->second;
        for (int id : ids) closing.emplace_back(id, remove(id));
    }
    for (const auto &[id, instrument] : closing) close_instrument(instrument, id, why, nullptr);
}

void Host::stop_accepting() {
    // Cleared before the leases end: their OnDone leads to drop_client, which would otherwise
    // close sessions that still have calls in flight.
    accepting_ = false;
    std::vector<std::shared_ptr<Lease>> leases;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        // The copied pointers keep the leases alive and let end() run without map_lock_.
        for (const auto &[name, lease] : clients_) leases.push_back(lease);
    }
    for (const auto &lease : leases) lease->end();
}

// Running it again is harmless, as sessions_ is then empty. Sessions sharing an instrument each
// get an entry, but only the last one removed carries the instrument to close.
void Host::close_everything() {
    accepting_ = false;
    std::vector<std::pair<int, std::shared_ptr<Instrument>>> closing;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        while (!sessions_.empty()) {
            const int id = sessions_.begin()->first;
            closing.emplace_back(id, remove(id));
        }
    }
    for (const auto &[id, instrument] : closing) close_instrument(instrument, id, "server shutting down", nullptr);
}

// ---- lease ----

void Lease::start(Host &host, grpc::CallbackServerContext *ctx, Lease *&reactor) {
    auto lease = std::shared_ptr<Lease>(new Lease(host));
    // The object owns itself until OnDone, so it outlives this function even when the stream is
    // refused and never listed.
    lease->self_ = lease;
    reactor = lease.get();
    if (grpc::Status s = host.authorize(ctx); !s.ok()) {
        lease->finish(s);
        return;
    }
    if (!host.accepting()) {
        lease->finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down"));
        return;
    }
    host.add_client(lease);
    lease->reply_.set_client(lease->client_);
    // Shutdown may have ended the stream since the lease was listed; no write after Finish.
    std::lock_guard<std::mutex> hold(lease->stream_lock_);
    if (!lease->finished_) lease->StartWrite(&lease->reply_);
}

void Lease::finish(const grpc::Status &status) {
    // gRPC runs OnDone later, never from within Finish, so the lock is not held when it does.
    std::lock_guard<std::mutex> hold(stream_lock_);
    // A stream may be finished only once, yet a failed write, a cancel and shutdown can each get
    // here; the first one sets the status.
    if (finished_) return;
    finished_ = true;
    Finish(status);
}

void Lease::end() {
    finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down"));
}

void Lease::OnWriteDone(bool ok) {
    // The stream stays open: only its end says something.
    if (!ok) finish(grpc::Status(grpc::StatusCode::CANCELLED, "client went away"));
}

void Lease::OnCancel() { finish(grpc::Status(grpc::StatusCode::CANCELLED, "client went away")); }

void Lease::OnDone() {
    // Removes the reference held in clients_ and closes the client's sessions. It must come before
    // the reset, which may release the last reference.
    host_.drop_lease(*this, "client went away");
    self_.reset();  // may destroy this object: nothing after it
}

}  // namespace vqserver
