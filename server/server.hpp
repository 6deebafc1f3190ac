// server.hpp - vqscope-server as a library: the driver's services and the session service on
// one gRPC server, started, drained and stopped by its owner (the command, tests, benchmarks).
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.hpp"

namespace vqserver {

struct Config {
    std::string listen = "127.0.0.1:0";  // port 0: any free port (see Server::port)
    std::string token;                   // required on every call
    std::string tls_certificate;         // PEM texts; both given: TLS
    std::string tls_key;
    std::function<void(const std::string &resource, int driver)> on_open;
    std::uint64_t memory_budget = 0;          // bytes of records in flight; 0: a quarter of memory
    std::chrono::milliseconds stall{0};       // 0: the host's default
    std::uint32_t max_record_points = 0;      // 0: the host's default
};

// A random access token (128 bits as hex).
std::string generate_token();
// True for an address only this host can reach: unix sockets, and a host whose every address
// is in 127.0.0.0/8 or ::1 once resolved (a name that does not resolve is not).
bool loopback_address(const std::string &listen);

class Server {
public:
    // Starts serving; @p error says why when it returns null.
    static std::unique_ptr<Server> start(Config config, std::string &error);
    ~Server();

    int port() const { return port_; }
    // A channel to this server within the process (the fuzz target's), with no socket.
    std::shared_ptr<grpc::Channel> in_process_channel(const grpc::ChannelArguments &args) {
        return server_->InProcessChannel(args);
    }
    Host &host() { return *host_; }

    // Stops taking new sessions, ends the leases, lets the calls in progress finish (those still
    // running at @p drain are cancelled), then closes every session.
    void shutdown(std::chrono::milliseconds drain);
    void wait();

private:
    Server() = default;
    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<grpc::Service>> services_;
    std::unique_ptr<grpc::Service> session_service_;
    std::vector<std::unique_ptr<grpc::Service>> standard_services_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;
    bool stopped_ = false;
};

}  // namespace vqserver
