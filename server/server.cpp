/*
 * Puts one gRPC server around one Host: the driver's services and the session service share that
 * Host, which holds the clients, leases and sessions. Server::start builds the Host, then the
 * services that refer to it, then the listening server, and returns null with a reason if it can't
 * serve. The session handlers turn requests into Host calls and finish at once, except for the
 * lease, whose stream stays open. Shutdown runs the other way: leases end first, calls drain next,
 * and instruments close last.
 */
#include "server.hpp"

#include <random>

#include "log.hpp"
#include "services.hpp"

namespace vqserver {

namespace {

// Holds no state beyond the Host reference, so handlers may run on several gRPC threads at once
// and rely on the Host's locks.
class SessionService final : public vqscope::rpc::Session::CallbackService {
public:
    explicit SessionService(Host &host) : host_(host) {}

    grpc::ServerWriteReactor<vqscope::rpc::LeaseResponse> *Lease(grpc::CallbackServerContext *ctx,
                                                                 const vqscope::rpc::LeaseRequest *) override {
        // Qualified because inside this class the name Lease means the method. start hands back
        // the reactor through its last argument, and gRPC drives the stream from there.
        vqserver::Lease *reactor = nullptr;
        vqserver::Lease::start(host_, ctx, reactor);
        return reactor;
    }

    grpc::ServerUnaryReactor *Share(grpc::CallbackServerContext *ctx, const vqscope::rpc::ShareRequest *rq,
                                    vqscope::rpc::ShareResponse *) override {
        return done(ctx, host_.share(ctx, rq->handle(), rq->name()));
    }

    grpc::ServerUnaryReactor *Attach(grpc::CallbackServerContext *ctx, const vqscope::rpc::AttachRequest *rq,
                                     vqscope::rpc::AttachResponse *rs) override {
        int id = 0;
        std::string resource;
        grpc::Status s = host_.attach(ctx, rq->name(), id, resource);
        rs->set_handle(id);
        rs->set_resource(resource);
        return done(ctx, s);
    }

    grpc::ServerUnaryReactor *List(grpc::CallbackServerContext *ctx, const vqscope::rpc::ListRequest *,
                                   vqscope::rpc::ListResponse *rs) override {
        std::string client;
        // The session list belongs to one client, so the caller must name a client the Host
        // accepts; otherwise the reply stays empty and carries the error.
        grpc::Status s = host_.client_of(ctx, client);
        if (s.ok()) {
            // The shared pointers keep the instruments alive while the reply is filled, even if
            // another call closes a session meanwhile.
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
        }
        return done(ctx, s);
    }

private:
    // Finishes a unary call whose work is already done. The default reactor belongs to the
    // context, so nothing here has to delete it.
    static grpc::ServerUnaryReactor *done(grpc::CallbackServerContext *ctx, const grpc::Status &s) {
        auto *reactor = ctx->DefaultReactor();
        reactor->Finish(s);
        return reactor;
    }
    Host &host_;
};

}  // namespace

// Four draws of 32 bits give 8 hex digits each, 32 in all. Digits come out lowest first: a draw of
// 0x1234abcd adds "dcba4321".
std::string generate_token() {
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 4; ++i)
        for (unsigned v = device(), k = 0; k < 8; ++k, v >>= 4) out.push_back(digits[v & 15]);
    return out;
}

bool loopback_address(const std::string &listen) {
    if (listen.rfind("unix:", 0) == 0) return true;
    // Cut at the last colon, as an IPv6 address has colons of its own: "[::1]:5000" leaves
    // "[::1]". The test is on the text; no name is looked up.
    const std::string host = listen.substr(0, listen.rfind(':'));
    return host.rfind("127.", 0) == 0 || host == "[::1]" || host == "localhost";
}

std::unique_ptr<Server> Server::start(Config config, std::string &error) {
    if (config.token.empty()) {
        error = "no access token";
        return nullptr;
    }
    std::unique_ptr<Server> server(new Server());
    server->host_ = std::make_unique<Host>(Host::Options{config.token, config.on_open});
    server->services_ = driver_services(*server->host_);
    server->session_service_ = std::make_unique<SessionService>(*server->host_);

    std::shared_ptr<grpc::ServerCredentials> credentials;
    // Either text alone selects TLS, so a half-filled config doesn't fall back to plain text.
    if (!config.tls_certificate.empty() || !config.tls_key.empty()) {
        grpc::SslServerCredentialsOptions tls;
        tls.pem_key_cert_pairs.push_back({config.tls_key, config.tls_certificate});
        credentials = grpc::SslServerCredentials(tls);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }
    grpc::ServerBuilder builder;
    // gRPC writes the bound port to port_ during BuildAndStart, which is how port 0 becomes a real
    // number.
    builder.AddListeningPort(config.listen, credentials, &server->port_);
    // A client that vanishes without closing its connection is found by keepalive pings; its
    // lease then ends and its sessions close.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 10000);
    // With a ping after 10 s of silence and 5 s to answer it, a dead connection is noticed after
    // about 15 s.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 5000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    // Zero lifts the limit on pings sent without data; an idle lease stream would otherwise run
    // into it.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 5000);
    // 16 MiB, above gRPC's default of 4 MiB for a received message.
    builder.SetMaxReceiveMessageSize(16 << 20);
    // The builder takes plain pointers, so the services must outlive the server. The member order
    // in Server sees to that: server_ is declared last and destroyed first.
    for (auto &service : server->services_) builder.RegisterService(service.get());
    builder.RegisterService(server->session_service_.get());
    server->server_ = builder.BuildAndStart();
    if (!server->server_ || server->port_ == 0) {
        error = "cannot listen on " + config.listen;
        return nullptr;
    }
    return server;
}

// The first call does the work and later ones return, so the destructor can follow an explicit
// shutdown. Leases must end before server_->Shutdown, or their open streams would hold it until
// the deadline. Instruments close after it, when the calls that used them have finished or been
// cancelled.
void Server::shutdown(std::chrono::milliseconds drain) {
    if (stopped_) return;
    stopped_ = true;
    log_line("shutting down: letting the calls in progress finish");
    host_->stop_accepting();
    server_->Shutdown(std::chrono::system_clock::now() + drain);
    host_->close_everything();
    log_line("stopped");
}

// Blocks until another thread shuts the server down.
void Server::wait() { server_->Wait(); }

Server::~Server() {
    // server_ is null when start gave up early. A drain of zero cancels running calls at once.
    if (server_) shutdown(std::chrono::milliseconds(0));
}

}  // namespace vqserver
