// host.hpp - what the server keeps between calls: the access token, the clients with their
// leases, and the sessions each client holds on the driver's instruments.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "handoff.hpp"
#include "memory.hpp"
#include "vqscope.h"
#include "vqscope_session.grpc.pb.h"

namespace vqserver {

// Text outputs: the driver writes at most VQSCOPE_TEXT_SIZE bytes; the rest is a margin.
constexpr std::size_t kTextBuffer = 4 * VQSCOPE_TEXT_SIZE;

// A text output as a valid UTF-8 reply: bytes that are not ASCII become '?'.
std::string text_reply(const char *text);
// A text input the driver can take: no NUL inside (C would cut it there) and not overlong.
bool text_argument(const std::string &text);
grpc::Status invalid(const char *argument);

// Equal length and content, in a time that depends on the lengths only.
bool same_secret(std::string_view a, std::string_view b);

// The server's own lock of one instrument: one call at a time, and the session lock a client
// takes with LockSession. The server holds it on the client's behalf, never a worker thread
// inside the driver (the server takes no driver session lock), so a held session lock stalls
// only calls on that instrument, and waiting for it holds no other lock of the server.
class Gate {
public:
    // Waits until no call is in progress and no other client holds the session lock. Gives up
    // when the call is cancelled (its deadline passed, its client went) and, while another
    // client's session lock keeps it waiting, when the server stops.
    // @p waiting is called once when the call starts waiting for another client's lock.
    grpc::Status enter(grpc::ServerContextBase *ctx, const std::string &client, const std::atomic<bool> &accepting,
                       const std::function<void()> &waiting = {});
    // For closing: waits for the call in progress only.
    void enter_closing();
    void leave();
    void wake();

    // With the gate entered: takes one hold of the session lock for @p client (through
    // session @p session), or gives one back (false when @p client holds none).
    void lock(const std::string &client, int session);
    bool unlock(const std::string &client);
    // Session @p session has gone: a lock taken through it is given back whole.
    void release_session(int session);

    class Inside {
    public:
        explicit Inside(Gate &gate) : gate_(gate) {}
        ~Inside() { gate_.leave(); }
        Inside(const Inside &) = delete;
        Inside &operator=(const Inside &) = delete;

    private:
        Gate &gate_;
    };

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool busy_ = false;
    std::string owner_;  // the client holding the session lock, when depth_ > 0
    int owner_session_ = 0;
    unsigned depth_ = 0;
};

// One open driver handle, used by one session or by several sharing it by name.
struct Instrument {
    int driver = 0;
    bool simulated = false;
    std::string resource;
    std::string key;             // what one client holds: the simulator, or one card
    Gate *gate = nullptr;        // simulated instruments share one: they share one simulator
    Gate own_gate;
    bool closed = false;         // inside *gate
    std::string shared_as;       // under the host's map lock
};

// The instrument a resource string names, as far as holding it goes: every simulated resource
// is the one simulator; a card's resource in upper case without spaces.
std::string instrument_key(const std::string &resource);

class Host {
public:
    struct Options {
        std::string token;
        // Called with the driver handle after every successful open (tests script instruments).
        std::function<void(const std::string &resource, int driver)> on_open;
        std::uint64_t memory_budget = 0;        // bytes of records in flight; 0: a quarter of memory
        std::chrono::milliseconds stall{30000};  // a stream with no write progress for this long is cancelled
        std::chrono::milliseconds idle{10000};   // a kept record buffer unused for this long is freed
        std::uint32_t max_record_points = std::uint32_t{1} << 26;  // the longest record a load or upload sends
    };

    explicit Host(Options options);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    grpc::Status authorize(const grpc::ServerContextBase *ctx) const;
    // The caller's client name, checked against the open leases.
    grpc::Status client_of(const grpc::ServerContextBase *ctx, std::string &client) const;

    // Runs @p fn with the driver handle of session @p id while holding its instrument's lock.
    template <class F>
    grpc::Status with_session(grpc::ServerContextBase *ctx, int id, F &&fn) {
        std::shared_ptr<Instrument> instrument;
        std::string client;
        if (grpc::Status s = find(ctx, id, instrument, client); !s.ok()) return s;
        if (grpc::Status s = instrument->gate->enter(ctx, client, accepting_, [id] { log_waiting(id); }); !s.ok())
            return s;
        Gate::Inside inside(*instrument->gate);
        if (instrument->closed) return no_session();
        return fn(instrument->driver);
    }

    // LockSession (@p take) and UnlockSession of session @p id, with the C calls' flag.
    grpc::Status session_lock(grpc::ServerContextBase *ctx, int id, bool take, int given, int &status, int &flag);

    // Calls that name no instrument; the few that reach the I/O library take the open lock.
    template <class F>
    grpc::Status without_session(grpc::ServerContextBase *ctx, F &&fn) {
        if (grpc::Status s = authorize(ctx); !s.ok()) return s;
        std::lock_guard<std::mutex> hold(open_lock_);
        return fn();
    }

    // Opens an instrument through @p open (called with the driver locks held) and names a
    // session for it. @p id is 0 when the open failed.
    grpc::Status open(grpc::ServerContextBase *ctx, const std::string &resource,
                      const std::function<int(int *driver)> &open, int &status, int &id);
    grpc::Status close(grpc::ServerContextBase *ctx, int id, int &status);
    grpc::Status share(grpc::ServerContextBase *ctx, int id, const std::string &name);
    grpc::Status attach(grpc::ServerContextBase *ctx, const std::string &name, int &id, std::string &resource);
    void list(const std::string &client, std::vector<std::pair<int, std::shared_ptr<Instrument>>> &out,
              std::size_t &clients, std::size_t &sessions);

    // The lease stream of one client: names the client, then keeps it for as long as the
    // stream is open; when it ends, the client's sessions close.
    grpc::Status lease(grpc::ServerContext *ctx, grpc::ServerWriter<vqscope::rpc::LeaseResponse> *out);
    void drop_client(const std::string &client, const char *why);
    // Blocks until the server stops taking calls (true) or @p ctx is cancelled (false).
    bool wait_for_shutdown(grpc::ServerContext *ctx);

    // Records in flight: their buffers and the budget they count against, and the watch over
    // streams that stop moving.
    BufferPool &buffers() { return pool_; }
    Budget &budget() { return budget_; }
    Watchdog &watchdog() { return watchdog_; }
    const Options &options() const { return options_; }
    // Same-host records through shared memory: on when the server listens on a unix socket.
    void set_handoff(std::unique_ptr<Handoff> handoff);
    Handoff *handoff() const { return handoff_.load(); }
    SharedFiles &shared_files() { return shared_files_; }

    // Shutdown: refuse new sessions and end every lease; then close what is left.
    void stop_accepting();
    void close_everything();
    bool accepting() const { return accepting_.load(); }
    std::size_t session_count();

    static grpc::Status no_session();
    static void log_waiting(int id);

private:
    grpc::Status find(grpc::ServerContextBase *ctx, int id, std::shared_ptr<Instrument> &out, std::string &client);
    // Under map_lock_: true when another client than @p client holds or is opening @p key. The
    // holders whose lease has ended but is not yet seen to (a lease looks now and then) are
    // put in @p gone instead.
    bool held_by_other(const std::string &key, const std::string &client, std::vector<std::string> &gone) const;
    int new_id();  // under map_lock_
    // Removes session @p id (map_lock_ held by the caller) and hands back the instrument to close
    // when it was its last session.
    std::shared_ptr<Instrument> remove(int id);
    void close_instrument(const std::shared_ptr<Instrument> &instrument, int id, const char *why, int *status);

    struct Entry {
        std::string client;
        std::shared_ptr<Instrument> instrument;
    };

    const Options options_;
    std::mutex open_lock_;  // opens, closes and the calls that reach the I/O library without a handle
    Gate sim_gate_;         // every simulated handle: they share one simulator
    std::mutex map_lock_;   // the tables below
    std::map<int, Entry> sessions_;
    std::map<std::string, std::weak_ptr<Instrument>> shared_;
    std::map<std::string, grpc::ServerContext *> clients_;  // each client's lease call
    std::map<std::string, std::set<int>> held_;       // sessions of each client
    std::multimap<std::string, std::string> opening_;  // instrument key -> client opening it
    std::atomic<bool> accepting_{true};
    std::mutex lease_lock_;  // with lease_end_: wakes the lease streams at shutdown
    std::condition_variable lease_end_;
    unsigned long long id_state_;
    Budget budget_;
    BufferPool pool_;
    SharedFiles shared_files_;
    std::unique_ptr<Handoff> handoff_owner_;
    std::atomic<Handoff *> handoff_{nullptr};
    Watchdog watchdog_;  // last: its thread trims the pool and expires handoff tickets
};

grpc::Status serve_read_waveform_shared(Host &host, grpc::ServerContext *ctx,
                                        const vqscope::rpc::ReadWaveformSharedRequest *rq,
                                        vqscope::rpc::ReadWaveformSharedResponse *rs);

}  // namespace vqserver
