/*
 * Runs the sessions of a gRPC server for oscilloscope-like instruments: who may call, which client
 * holds which instrument, and whose turn it is. A client first opens a lease, which registers its
 * name; each later call is checked against the token and that name, finds its session and passes
 * the instrument's gate. map_lock_ guards the tables of clients, sessions, shares and pending
 * opens, while each gate has its own inner lock, taken after map_lock_ when both are needed.
 * Closing goes in two steps: remove() takes the session out under map_lock_, then
 * close_instrument() waits for the running call without it.
 */
#include "host.hpp"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "log.hpp"

namespace vqserver {

namespace {

// One less than the text size, which leaves room for the terminating zero of a C string.
constexpr std::size_t kMaxTextArgument = VQSCOPE_TEXT_SIZE - 1;
constexpr std::size_t kMaxShareName = 64;
constexpr const char *kClientKey = "vqscope-client";

// A missing key gives an empty string, which the callers refuse just as they refuse a wrong value.
// The string is built from pointer and length because gRPC's string_ref need not end in a zero.
std::string metadata(const grpc::ServerContextBase *ctx, const char *key) {
    const auto &entries = ctx->client_metadata();
    auto it = entries.find(key);
    if (it == entries.end()) return {};
    return std::string(it->second.data(), it->second.size());
}

std::string random_hex(std::size_t bytes) {
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Each draw covers four bytes, that is eight digits. For 16 bytes there are four draws and 32
    // digits; for 6 bytes the second draw is cut after four digits, at 12.
    for (std::size_t i = 0; i < bytes; i += 4) {
        unsigned value = device();
        for (int k = 0; k < 8 && out.size() < 2 * bytes; ++k, value >>= 4) out.push_back(digits[value & 15]);
    }
    return out;
}

}  // namespace

std::string text_reply(const char *text) {
    // strnlen bounds the scan, so a buffer that lacks its terminating zero is cut at kTextBuffer -
    // 1 characters instead of being read past its end.
    std::string out(text, strnlen(text, kTextBuffer - 1));
    // Pure ASCII is valid UTF-8, which a protobuf string field requires. The replacement goes byte
    // by byte, so a two-byte character becomes two question marks.
    for (char &c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

// An embedded zero is refused because a C function would see only the text before it, while this
// server would log and compare the whole.
bool text_argument(const std::string &text) {
    return text.size() <= kMaxTextArgument && text.find('\0') == std::string::npos;
}

grpc::Status invalid(const char *argument) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, std::string("argument out of range: ") + argument);
}

bool same_secret(std::string_view a, std::string_view b) {
    // Every byte of the longer one is visited whatever differs, so timing tells only lengths.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Starts at 1 for unequal lengths, since the missing bytes count as zero below: "ab" and "ab"
    // followed by a zero byte would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

// Gives different spellings of one resource the same key, so they count as one instrument: "usb0::
// 12ab" and "USB0::12AB" both become "USB0::12AB". A resource containing "SIM" gets the one key of
// the simulator, whatever else it says.
std::string instrument_key(const std::string &resource) {
    if (resource.find("SIM") != std::string::npos) return "SIM";
    std::string key;
    for (char c : resource)
        if (c != ' ' && c != '\t') key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return key;
}

// ---- the instrument's gate ----

namespace {
// How often a waiting call looks whether it was cancelled: gRPC's synchronous calls have no
// notification of that.
constexpr std::chrono::milliseconds kCancelLook{50};
}  // namespace

// Waits for a turn and, on OK, leaves busy_ set, so the caller must see to it that leave() runs.
// Two things hold a caller back: a call in progress, even one of the same client, and a session
// lock owned by another client. A null ctx means that cancellation is not looked at.
grpc::Status Gate::enter(grpc::ServerContextBase *ctx, const std::string &client, const std::atomic<bool> &accepting,
                         const std::function<void()> &waiting) {
    std::unique_lock<std::mutex> hold(lock_);
    for (bool said = false;;) {
        const bool locked_by_other = depth_ > 0 && owner_ != client;
        if (!busy_ && !locked_by_other) break;
        // The callback runs once per wait and with lock_ held, so it must not call back into this
        // gate or take map_lock_, which other code holds while it calls the gate.
        if (locked_by_other && !said && waiting) {
            waiting();
            said = true;
        }
        // Only a wait for another client's lock is given up at shutdown, since that lock may be
        // held for long. A caller that waits behind a running call still gets its turn.
        if (locked_by_other && !accepting.load())
            return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
        if (ctx && ctx->IsCancelled())
            return grpc::Status(grpc::StatusCode::CANCELLED, "cancelled while waiting for the instrument");
        changed_.wait_for(hold, kCancelLook);
    }
    busy_ = true;
    return grpc::Status::OK;
}

// Closing looks at busy_ alone: a session lock of another client, a cancellation or a shutdown
// does not stop it, so an instrument can be closed in every one of these cases once the running
// call leaves.
void Gate::enter_closing() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return !busy_; });
    busy_ = true;
}

void Gate::leave() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        busy_ = false;
    }
    changed_.notify_all();
}

// Changes no state; the waiters check their conditions again, accepting among them. A wake that
// comes just before a wait begins costs enter() at most one 50 ms look.
void Gate::wake() { changed_.notify_all(); }

// Call it only after enter() has returned OK and before leave(), when no other client can own the
// lock; otherwise the owner would be overwritten. Locks of one client nest: two calls give depth 2
// and need two unlocks. The session recorded is that of the first one.
void Gate::lock(const std::string &client, int session) {
    std::lock_guard<std::mutex> hold(lock_);
    if (depth_ > 0 && owner_ == client) {
        ++depth_;
        return;
    }
    owner_ = client;
    owner_session_ = session;
    depth_ = 1;
}

// Needs no turn at the gate. False means that this client holds nothing; at depth 2 the first call
// returns true and the lock stays with the client.
bool Gate::unlock(const std::string &client) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (depth_ == 0 || owner_ != client) return false;
        if (--depth_ == 0) owner_.clear();
    }
    changed_.notify_all();
    return true;
}

void Gate::release_session(int session) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (depth_ == 0 || owner_session_ != session) return;
        // The whole nesting goes at once: if session 5 took the lock first, closing it clears a
        // depth of 2 as well, and closing another session of the same client changes nothing.
        depth_ = 0;
        owner_.clear();
    }
    changed_.notify_all();
}

// ---- the host ----

namespace {
// Zero asks for the default, a quarter of the physical memory, such as 4 GiB on a 16 GiB machine,
// or 1 GiB when the memory size is unknown.
std::uint64_t default_budget(std::uint64_t asked) {
    if (asked) return asked;
    const std::uint64_t memory = physical_memory();
    return memory ? memory / 4 : std::uint64_t{1} << 30;
}
}  // namespace

Host::Host(Options options)
    : options_(std::move(options)),
      budget_(default_budget(options_.memory_budget)),
      pool_(budget_, options_.idle),
      shared_files_(budget_, options_.idle),
      watchdog_(options_.stall, [this](std::chrono::steady_clock::time_point now) {
          pool_.trim(now);
          shared_files_.trim(now);
          if (Handoff *h = handoff_.load()) h->expire(now);
      }) {
    std::random_device device;
    // Two 32-bit draws fill the 64-bit state from which new_id() goes on.
    id_state_ = (static_cast<unsigned long long>(device()) << 32) | device();
}

Host::~Host() { close_everything(); }

void Host::log_waiting(int id) { log_line("session %d waits: another client holds the session lock", id); }

grpc::Status Host::no_session() {
    // The same answer whether the session never existed or belongs to someone else.
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such session for this client");
}

// The scheme is compared exactly, with its capital letter and one space. The length test comes
// first, so a missing header, read as an empty string, is refused before substr is reached.
grpc::Status Host::authorize(const grpc::ServerContextBase *ctx) const {
    const std::string given = metadata(ctx, "authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (given.size() < scheme.size() || given.compare(0, scheme.size(), scheme) != 0 ||
        !same_secret(std::string_view(given).substr(scheme.size()), options_.token))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing or wrong access token");
    return grpc::Status::OK;
}

// A name counts only while its lease is open, since lease() adds it and drop_client() removes it.
// map_lock_ is taken here, so the caller must not hold it, and it is free again on return: the
// client can vanish right after, which is why open() and attach() look a second time.
grpc::Status Host::client_of(const grpc::ServerContextBase *ctx, std::string &client) const {
    if (grpc::Status s = authorize(ctx); !s.ok()) return s;
    client = metadata(ctx, kClientKey);
    std::lock_guard<std::mutex> hold(const_cast<std::mutex &>(map_lock_));
    if (client.empty() || clients_.count(client) == 0)
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                            "no lease: open the Session.Lease stream and send its client name");
    return grpc::Status::OK;
}

// The caller holds map_lock_, which guards both id_state_ and the search in sessions_. The mask
// keeps 31 bits, so an id is never negative, and 0 is skipped because open() returns it for no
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

grpc::Status Host::find(grpc::ServerContextBase *ctx, int id, std::shared_ptr<Instrument> &out, std::string &client) {
    if (grpc::Status s = client_of(ctx, client); !s.ok()) return s;
    std::lock_guard<std::mutex> hold(map_lock_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second.client != client) return no_session();
    // The shared pointer keeps the instrument object alive after its session is removed, but not
    // open: a caller that waited at the gate has to look at closed once inside.
    out = it->second.instrument;
    return grpc::Status::OK;
}

// The caller holds map_lock_. A session whose client's lease is already cancelled does not count
// as holding; its client goes into gone, once per session, for the caller to drop. The pointer to
// the lease's context is valid as long as it is in clients_, because lease() removes it before
// returning.
bool Host::held_by_other(const std::string &key, const std::string &client, std::vector<std::string> &gone) const {
    bool held = false;
    for (const auto &[id, entry] : sessions_) {
        if (entry.instrument->key != key || entry.client == client) continue;
        auto lease = clients_.find(entry.client);
        if (lease != clients_.end() && lease->second->IsCancelled()) gone.push_back(entry.client);
        else held = true;
    }
    if (held) return true;
    // Opens still in progress have no session yet, so they are looked up separately. Two opens by
    // the same client do not block each other.
    const auto [from, to] = opening_.equal_range(key);
    for (auto it = from; it != to; ++it)
        if (it->second != client) return true;
    return false;
}

// Reports on two levels: the gRPC status tells whether the request was allowed, and status carries
// the driver's answer. A driver refusal therefore returns OK with a negative status and id 0.
grpc::Status Host::open(grpc::ServerContextBase *ctx, const std::string &resource,
                        const std::function<int(int *driver)> &open_driver, int &status, int &id) {
    id = 0;
    std::string client;
    if (grpc::Status s = client_of(ctx, client); !s.ok()) return s;
    if (!text_argument(resource)) return invalid("resource");
    if (!accepting()) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
    auto instrument = std::make_shared<Instrument>();
    instrument->resource = resource;
    instrument->key = instrument_key(resource);
    // One client holds an instrument (the simulator counts as one): another reaches it only
    // through a session shared by name. The open is listed first, so two clients opening at
    // once cannot both pass.
    std::multimap<std::string, std::string>::iterator opening;
    for (;;) {
        // Fresh on each round, because the tables may have changed while the lock was released
        // below.
        std::vector<std::string> gone;
        std::unique_lock<std::mutex> hold(map_lock_);
        if (!accepting()) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
        const bool held = held_by_other(instrument->key, client, gone);
        if (!held && !gone.empty()) {
            // A client that has just closed its connection: its sessions close now rather than
            // when its lease next looks, and the instrument is free.
            hold.unlock();
            for (const std::string &other : gone) drop_client(other, "client went away");
            continue;
        }
        if (held) {
            log_line("open refused: client %.8s resource %s held by another client", client.c_str(),
                     quoted(resource).c_str());
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                                "instrument " + resource + " is held by another client: its holder can share a "
                                "session by name (Session.Share) for this client to attach to");
        }
        opening = opening_.emplace(instrument->key, client);
        break;
    }
    // Takes the entry off the list on every way out. On success the later guard on map_lock_ is
    // destroyed before this object, so the lock can be taken again here, and the session is
    // already in sessions_ by then: at no moment does the instrument look free.
    struct Unlist {
        Host &host;
        std::multimap<std::string, std::string>::iterator at;
        ~Unlist() {
            std::lock_guard<std::mutex> hold(host.map_lock_);
            host.opening_.erase(at);
        }
    } unlist{*this, opening};
    {
        // Opening a simulated instrument resets the one simulator every simulated handle uses:
        // it waits for the simulator's gate like any call on it (holding no lock meanwhile).
        const bool simulated = resource.find("SIM") != std::string::npos;
        if (simulated)
            if (grpc::Status s = sim_gate_.enter(ctx, client, accepting_, [&] {
                    log_line("open by client %.8s waits: another client holds the simulator's session lock",
                             client.c_str());
                });
                !s.ok())
                return s;
        // Gives the simulator's turn back on the refusal path too. A real instrument has a null
        // gate here, as nobody else can reach it before it has a session.
        struct Leave {
            Gate *gate;
            ~Leave() {
                if (gate) gate->leave();
            }
        } leave{simulated ? &sim_gate_ : nullptr};
        // Driver opens run one at a time, and on_open still belongs to that turn. The lock is
        // taken after the gate, so an open that waits for the simulator does not hold up others.
        std::lock_guard<std::mutex> opening_lock(open_lock_);
        int driver = 0;
        status = open_driver(&driver);
        if (status < 0) {
            log_line("open refused: client %.8s resource %s status %d", client.c_str(), quoted(resource).c_str(), status);
            return grpc::Status::OK;
        }
        instrument->driver = driver;
        // The driver's answer decides this, not the resource text: 1 means simulated, and other
        // values from 0 up mean a real instrument with its own gate.
        instrument->simulated = status == 1;
        instrument->gate = instrument->simulated ? &sim_gate_ : &instrument->own_gate;
        if (options_.on_open) options_.on_open(resource, driver);
    }
    std::lock_guard<std::mutex> hold(map_lock_);
    if (clients_.count(client) == 0) {
        // The client went away while its instrument opened.
        instrument->gate->enter_closing();
        Gate::Inside inside(*instrument->gate);
        // No session was recorded for this handle, so drop_client() could not have closed it; it
        // has to be closed here.
        vqscopeM_close(instrument->driver);
        return grpc::Status(grpc::StatusCode::CANCELLED, "client went away");
    }
    id = new_id();
    // sessions_ and held_ change together under map_lock_, and remove() undoes both.
    sessions_[id] = Entry{client, instrument};
    held_[client].insert(id);
    log_line("session %d opened: client %.8s resource %s%s", id, client.c_str(), quoted(resource).c_str(),
             instrument->simulated ? " (simulated)" : "");
    return grpc::Status::OK;
}

grpc::Status Host::session_lock(grpc::ServerContextBase *ctx, int id, bool take, int given, int &status, int &flag) {
    std::shared_ptr<Instrument> instrument;
    std::string client;
    status = 0;
    flag = given;
    if (grpc::Status s = find(ctx, id, instrument, client); !s.ok()) return s;
    // The flag says the caller's own code holds (or does not hold) the lock already.
    if (take == (given != 0)) return grpc::Status::OK;
    if (!take) {
        // Giving back needs no turn at the instrument: a client that holds nothing is told so
        // at once, even while another client's lock keeps calls waiting.
        if (instrument->gate->unlock(client)) flag = 0;
        else status = VQSCOPE_ERROR_NOT_LOCKED;
        return grpc::Status::OK;
    }
    if (grpc::Status s = instrument->gate->enter(ctx, client, accepting_, [id] { log_waiting(id); }); !s.ok())
        return s;
    Gate::Inside inside(*instrument->gate);
    // The instrument may have been closed while this call waited for its turn.
    if (instrument->closed) return no_session();
    instrument->gate->lock(client, id);
    flag = 1;
    return grpc::Status::OK;
}

// The caller holds map_lock_. The result is the instrument if this was its last session, to be
// closed by the caller once the lock is released, and null if the id is unknown or another session
// still uses it.
std::shared_ptr<Instrument> Host::remove(int id) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    std::shared_ptr<Instrument> instrument = it->second.instrument;
    auto held = held_.find(it->second.client);
    if (held != held_.end()) {
        held->second.erase(id);
        if (held->second.empty()) held_.erase(held);
    }
    sessions_.erase(it);
    shared_files_.drop(id);
    instrument->gate->release_session(id);  // a lock taken through the session goes with it
    for (const auto &[other, entry] : sessions_)
        if (entry.instrument == instrument) return nullptr;  // still used by a sharing session
    // The shared name lasts as long as any session of the instrument, not just the one that shared
    // it.
    if (!instrument->shared_as.empty()) shared_.erase(instrument->shared_as);
    return instrument;
}

// Must run without map_lock_ held, since it may wait for a long call. A null instrument only
// reports status 0 and writes the log line.
void Host::close_instrument(const std::shared_ptr<Instrument> &instrument, int id, const char *why, int *status) {
    int result = 0;
    if (instrument) {
        instrument->gate->enter_closing();  // waits for the call in progress
        Gate::Inside inside(*instrument->gate);
        if (!instrument->closed) result = vqscopeM_close(instrument->driver);
        // Seen by calls that found the session earlier and get their turn only now.
        instrument->closed = true;
    }
    if (status) *status = result;
    log_line("session %d closed: %s%s", id, why, instrument ? "" : " (instrument stays open for its other sessions)");
}

grpc::Status Host::close(grpc::ServerContextBase *ctx, int id, int &status) {
    std::shared_ptr<Instrument> instrument;
    std::string client;
    if (grpc::Status s = find(ctx, id, instrument, client); !s.ok()) return s;
    std::shared_ptr<Instrument> last;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        // find() released the lock, so a second close of the same id may have come first. Without
        // this look it would be reported as a success with status 0.
        if (sessions_.find(id) == sessions_.end()) return no_session();  // closed meanwhile
        last = remove(id);
    }
    close_instrument(last, id, "closed by its client", &status);
    return grpc::Status::OK;
}

grpc::Status Host::share(grpc::ServerContextBase *ctx, int id, const std::string &name) {
    std::shared_ptr<Instrument> instrument;
    std::string client;
    if (grpc::Status s = find(ctx, id, instrument, client); !s.ok()) return s;
    if (name.empty() || name.size() > kMaxShareName) return invalid("name");
    for (char c : name)
        if (c < 0x21 || c > 0x7e) return invalid("name");
    std::lock_guard<std::mutex> hold(map_lock_);
    // An instrument has one name at a time; sharing it again under the same name passes both tests
    // and succeeds.
    if (!instrument->shared_as.empty() && instrument->shared_as != name)
        return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "session is shared under another name");
    auto it = shared_.find(name);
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
    // The lease is checked again under the same lock that adds the session, so no session is
    // recorded for a client that drop_client() has already cleared.
    if (!instrument || clients_.count(client) == 0)
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "nothing shared under that name");
    id = new_id();
    sessions_[id] = Entry{client, instrument};
    held_[client].insert(id);
    resource = instrument->resource;
    log_line("session %d opened: client %.8s attached to %s", id, client.c_str(), quoted(name).c_str());
    return grpc::Status::OK;
}

// Appends only this client's sessions to out, while the two totals count those of all clients.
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

grpc::Status Host::lease(grpc::ServerContext *ctx, grpc::ServerWriter<vqscope::rpc::LeaseResponse> *out) {
    if (grpc::Status s = authorize(ctx); !s.ok()) return s;
    std::string name;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        if (!accepting()) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down");
        do name = random_hex(16);
        while (clients_.count(name));
        // Registered before the name is sent, so a client can use it as soon as it arrives.
        clients_.emplace(name, ctx);
    }
    vqscope::rpc::LeaseResponse reply;
    reply.set_client(name);
    // A failed write skips the wait below, and the client is dropped at once.
    bool open = out->Write(reply);
    {
        // The stream stays open: only its end says something. A synchronous call has no
        // notification of its cancellation, so the lease looks now and then.
        std::unique_lock<std::mutex> hold(lease_lock_);
        while (open && accepting() && !ctx->IsCancelled()) lease_end_.wait_for(hold, std::chrono::milliseconds(200));
    }
    const bool stopping = !accepting();
    drop_client(name, "client went away");
    return stopping ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "server is shutting down")
                    : grpc::Status(grpc::StatusCode::CANCELLED, "client went away");
}

void Host::set_handoff(std::unique_ptr<Handoff> handoff) {
    // The owner is filled before the pointer is published, so on the first call the watchdog sees
    // either null or a complete Handoff.
    handoff_owner_ = std::move(handoff);
    handoff_ = handoff_owner_.get();
}

// True means that the server is stopping, even if the caller was cancelled as well; false means
// that only the caller went away.
bool Host::wait_for_shutdown(grpc::ServerContext *ctx) {
    std::unique_lock<std::mutex> hold(lease_lock_);
    while (accepting() && !ctx->IsCancelled()) lease_end_.wait_for(hold, std::chrono::milliseconds(200));
    return !accepting();
}

// May run twice for one client, from another client's open() and from its own lease; the second
// run finds no sessions left. The name goes first, so an open still in progress sees that its
// client is gone.
void Host::drop_client(const std::string &client, const char *why) {
    std::vector<std::pair<int, std::shared_ptr<Instrument>>> closing;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        clients_.erase(client);
        // At shutdown the sessions stay until the calls in flight are done.
        if (!accepting()) return;
        auto held = held_.find(client);
        if (held == held_.end()) return;
        // A copy, because remove() erases from this very set and drops it when it becomes empty.
        const std::set<int> ids = held->second;
        for (int id : ids) closing.emplace_back(id, remove(id));
    }
    for (const auto &[id, instrument] : closing) close_instrument(instrument, id, why, nullptr);
}

void Host::stop_accepting() {
    {
        // The flag changes under the lock that the leases wait with, so none can test it, miss the
        // notification and then sleep.
        std::lock_guard<std::mutex> hold(lease_lock_);
        accepting_ = false;
    }
    lease_end_.notify_all();
    // Calls waiting for another client's session lock give up now.
    std::vector<std::shared_ptr<Instrument>> instruments;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        for (const auto &[id, entry] : sessions_) instruments.push_back(entry.instrument);
    }
    // An open may be waiting at the simulator's gate with no session in the list, so this gate is
    // woken on its own.
    sim_gate_.wake();
    for (const auto &instrument : instruments) instrument->gate->wake();
}

// Also run by the destructor; after an earlier call it finds no sessions and does nothing more.
void Host::close_everything() {
    accepting_ = false;
    std::vector<std::pair<int, std::shared_ptr<Instrument>>> closing;
    {
        std::lock_guard<std::mutex> hold(map_lock_);
        while (!sessions_.empty()) {
            const int id = sessions_.begin()->first;
            // With an instrument shared by two sessions, the first remove() gives null and the
            // second the instrument, so it is closed once.
            closing.emplace_back(id, remove(id));
        }
    }
    for (const auto &[id, instrument] : closing) close_instrument(instrument, id, "server shutting down", nullptr);
}

}  // namespace vqserver
