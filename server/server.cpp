/*
 * Builds and runs the gRPC server around one Host. Starting checks the token, creates the host,
 * then the services that refer to it, picks the credentials, opens the shared-memory handoff for a
 * unix socket, and only then listens. Session calls are passed on to the host, which keeps the
 * state. Stopping goes in the order leases, calls, sessions, and the destructor does the same with
 * no drain time.
 */
#include "server.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <random>

#include "log.hpp"
#include "services.hpp"
#include "standard.hpp"

namespace vqserver {

namespace {

// The synchronous API, as every other service of the server: one style keeps the server's
// threads to one pool (a callback service beside synchronous ones costs each call a thread hop).
class SessionService final : public vqscope::rpc::Session::Service {
public:
    explicit SessionService(Host &host) : host_(host) {}

    // A synchronous handler, so each open lease occupies one server thread until the host ends it.
    grpc::Status Lease(grpc::ServerContext *ctx, const vqscope::rpc::LeaseRequest *,
                       grpc::ServerWriter<vqscope::rpc::LeaseResponse> *out) override {
        return host_.lease(ctx, out);
    }

    grpc::Status Share(grpc::ServerContext *ctx, const vqscope::rpc::ShareRequest *rq,
                       vqscope::rpc::ShareResponse *) override {
        return host_.share(ctx, rq->handle(), rq->name());
    }

    grpc::Status Attach(grpc::ServerContext *ctx, const vqscope::rpc::AttachRequest *rq,
                        vqscope::rpc::AttachResponse *rs) override {
        int id = 0;
        std::string resource;
        grpc::Status s = host_.attach(ctx, rq->name(), id, resource);
        // Filled in even when attach fails; gRPC sends no reply message with an error status, so
        // the client does not see these values.
        rs->set_handle(id);
        rs->set_resource(resource);
        return s;
    }

    grpc::Status List(grpc::ServerContext *ctx, const vqscope::rpc::ListRequest *,
                      vqscope::rpc::ListResponse *rs) override {
        std::string client;
        grpc::Status s = host_.client_of(ctx, client);
        if (!s.ok()) return s;
        // The shared pointers keep each instrument alive while the reply is built, even if its
        // session closes meanwhile.
        std::vector<std::pair<int, std::shared_ptr<Instrument>>> mine;
        std::size_t clients = 0, sessions = 0;
        host_.list(client, mine, clients, sessions);
        for (const auto &[id, instrument] : mine) {
            auto *e = rs->add_sessions();
            e->set_handle(id);
            e->set_resource(instrument->resource);
            e->set_simulated(instrument->simulated);
        }
        rs->set_clients(static_cast<uint32_t>(clients));
        rs->set_open_sessions(static_cast<uint32_t>(sessions));
        return s;
    }

    grpc::Status ReadWaveformShared(grpc::ServerContext *ctx, const vqscope::rpc::ReadWaveformSharedRequest *rq,
                                    vqscope::rpc::ReadWaveformSharedResponse *rs) override {
        return serve_read_waveform_shared(host_, ctx, rq, rs);
    }

private:
    Host &host_;
};

}  // namespace

std::string generate_token() {
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Four draws of 32 bits give 8 digits each, 32 in all. The lowest four bits come first:
    // 0x1234abcd is written as dcba4321.
    for (int i = 0; i < 4; ++i)
        for (unsigned v = device(), k = 0; k < 8; ++k, v >>= 4) out.push_back(digits[v & 15]);
    return out;
}

bool loopback_address(const std::string &listen) {
    if (listen.rfind("unix:", 0) == 0 || listen.rfind("unix-abstract:", 0) == 0) return true;
    // The last colon divides host from port, as an IPv6 host has colons of its own: [::1]:50051
    // gives [::1], then ::1 without the brackets.
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // No host is every interface. A name counts by every address it resolves to, as gRPC
    // binds them all: one beyond this host (or none at all) and the address is not loopback.
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type, so an address is not listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool all = true;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
            all = all && (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
        } else if (a->ai_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(a->ai_addr);
            const bool mapped = IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
            all = all && (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) || mapped);
        } else {
            all = false;
        }
    }
    freeaddrinfo(found);
    return all;
}

std::unique_ptr<Server> Server::start(Config config, std::string &error) {
    if (config.token.empty()) {
        error = "no access token";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. An early return below destroys this
    // object while server_ is still null, so no shutdown runs.
    std::unique_ptr<Server> server(new Server());
    Host::Options options;
    options.token = config.token;
    options.on_open = config.on_open;
    options.memory_budget = config.memory_budget;
    // Zero keeps the default in Host::Options. The memory budget is passed on as it is, since
    // there zero already has a meaning.
    if (config.stall.count() > 0) options.stall = config.stall;
    if (config.max_record_points) options.max_record_points = config.max_record_points;
    // The services keep a reference to the host, so it must exist before them and outlive them;
    // the member order in Server sees to both.
    server->host_ = std::make_unique<Host>(std::move(options));
    server->services_ = driver_services(*server->host_);
    server->session_service_ = std::make_unique<SessionService>(*server->host_);
    std::vector<std::string> names(std::begin(kServiceNames), std::end(kServiceNames));
    names.push_back(vqscope::rpc::Session::service_full_name());
    server->standard_services_ = standard_services(*server->host_, names);

    std::shared_ptr<grpc::ServerCredentials> credentials;
    // Either text alone selects TLS, so a half-filled pair does not fall back to an unencrypted
    // port.
    if (!config.tls_certificate.empty() || !config.tls_key.empty()) {
        grpc::SslServerCredentialsOptions tls;
        tls.pem_key_cert_pairs.push_back({config.tls_key, config.tls_certificate});
        credentials = grpc::SslServerCredentials(tls);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }
    // A unix socket: clients on this host may take records through shared memory, the files
    // handed over on a socket beside it (the same directory's permissions guard both).
    if (config.listen.rfind("unix:", 0) == 0) {
        std::string path = config.listen.substr(5);
        if (path.rfind("//", 0) == 0) path = path.substr(2);
        auto handoff = std::make_unique<Handoff>(path + ".fds", std::chrono::seconds(10), error);
        if (!handoff->listening()) return nullptr;
        // Set before the server starts, so the first call already finds it.
        server->host_->set_handoff(std::move(handoff));
    }
    grpc::ServerBuilder builder;
    // port_ is filled in by BuildAndStart, and stays 0 when the address cannot be bound.
    builder.AddListeningPort(config.listen, credentials, &server->port_);
    // A client that vanishes without closing its connection is found by keepalive pings; its
    // lease then ends and its sessions close.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 10000);
    // With a ping after 10 s of silence and 5 s to answer, a vanished client is noticed after
    // about 15 s.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 5000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    // Zero lifts the limit on pings sent without data; a quiet lease stream would otherwise use it
    // up and the pings would stop.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 5000);
    // 16 MiB for one incoming message; gRPC refuses a larger one before its handler runs.
    builder.SetMaxReceiveMessageSize(16 << 20);
    // The builder takes plain pointers and owns nothing, so the services must live until server_
    // is gone. It is declared after them and is therefore destroyed first.
    for (auto &service : server->services_) builder.RegisterService(service.get());
    builder.RegisterService(server->session_service_.get());
    for (auto &service : server->standard_services_) builder.RegisterService(service.get());
    server->server_ = builder.BuildAndStart();
    if (!server->server_ || server->port_ == 0) {
        error = "cannot listen on " + config.listen;
        return nullptr;
    }
    return server;
}

// stopped_ makes a second call return at once. It is a plain bool, so calls must not overlap.
void Server::shutdown(std::chrono::milliseconds drain) {
    if (stopped_) return;
    stopped_ = true;
    log_line("shutting down: letting the calls in progress finish");
    // Comes first because lease streams stay open by design; left alone, they would hold up
    // Shutdown for the whole drain time.
    host_->stop_accepting();
    server_->Shutdown(std::chrono::system_clock::now() + drain);
    // Shutdown returns once the handlers have finished, so no call is still using an instrument
    // when the sessions close.
    host_->close_everything();
    log_line("stopped");
}

// Blocks until another thread shuts the server down.
void Server::wait() { server_->Wait(); }

Server::~Server() {
    // server_ is null when start failed part way. After an explicit shutdown this call does
    // nothing.
    if (server_) shutdown(std::chrono::milliseconds(0));
}

}  // namespace vqserver
