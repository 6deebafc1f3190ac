// host.hpp - what the server keeps between calls: the access token, the clients with their
// leases, and the sessions each client holds on the driver's instruments.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// One open driver handle, used by one session or by several sharing it by name.
struct Instrument {
    int driver = 0;
    bool simulated = false;
    std::string resource;
    std::mutex *lock = nullptr;  // simulated instruments share one: they share one simulator
    std::mutex own_lock;
    bool closed = false;         // under *lock
    std::string shared_as;       // under the host's map lock
};

class Lease;

class Host {
public:
    struct Options {
        std::string token;
        // Called with the driver handle after every successful open (tests script instruments).
        std::function<void(const std::string &resource, int driver)> on_open;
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
        if (grpc::Status s = find(ctx, id, instrument); !s.ok()) return s;
        std::lock_guard<std::mutex> hold(*instrument->lock);
        if (instrument->closed) return no_session();
        return fn(instrument->driver);
    }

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

    // Leases: a client exists while its lease stream is open.
    // Names the lease's client and lists it.
    void add_client(const std::shared_ptr<Lease> &lease);
    void drop_client(const std::string &client, const char *why);
    // Drops the client of a lease that has ended.
    void drop_lease(Lease &lease, const char *why);

    // Shutdown: refuse new sessions and end every lease; then close what is left.
    void stop_accepting();
    void close_everything();
    bool accepting() const { return accepting_.load(); }
    std::size_t session_count();

    static grpc::Status no_session();

private:
    grpc::Status find(grpc::ServerContextBase *ctx, int id, std::shared_ptr<Instrument> &out);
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
    std::mutex sim_lock_;   // every simulated handle: they share one simulator
    std::mutex map_lock_;   // the tables below
    std::map<int, Entry> sessions_;
    std::map<std::string, std::weak_ptr<Instrument>> shared_;
    std::map<std::string, std::shared_ptr<Lease>> clients_;
    std::map<std::string, std::set<int>> held_;  // sessions of each client
    std::atomic<bool> accepting_{true};
    unsigned long long id_state_;
};

// The lease stream of one client (callback API: it holds no thread while it waits). It owns
// itself until gRPC reports it done; the host keeps a reference to end it at shutdown.
class Lease final : public grpc::ServerWriteReactor<vqscope::rpc::LeaseResponse> {
public:
    static void start(Host &host, grpc::CallbackServerContext *ctx, Lease *&reactor);
    void end();  // finishes the stream unless it has finished already

    void OnWriteDone(bool ok) override;
    void OnCancel() override;
    void OnDone() override;

private:
    friend class Host;
    explicit Lease(Host &host) : host_(host) {}
    void finish(const grpc::Status &status);

    Host &host_;
    std::string client_;  // set under the host's map lock, before the lease is listed
    vqscope::rpc::LeaseResponse reply_;
    std::mutex stream_lock_;  // the first write and Finish, which may come from shutdown
    bool finished_ = false;   // under stream_lock_
    std::shared_ptr<Lease> self_;
};

}  // namespace vqserver
