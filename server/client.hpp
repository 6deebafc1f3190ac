// client.hpp - a C++ connection to vqscope-server: the channel, the access token and the
// client's lease, which keeps its sessions open for as long as the connection lives.
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "vqscope_session.grpc.pb.h"

namespace vqremote {

class Connection {
public:
    // Connects to @p target ("host:port") with @p token; TLS when @p root_certificates (PEM) is
    // given. Returns null and says why in @p error when the server refuses or cannot be reached.
    static std::unique_ptr<Connection> open(const std::string &target, const std::string &token,
                                            std::string &error, const std::string &root_certificates = "");
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const std::shared_ptr<grpc::Channel> &channel() const { return channel_; }
    // Sets the metadata every call needs: the token and the client name.
    void prepare(grpc::ClientContext &ctx) const;

private:
    Connection() = default;
    std::shared_ptr<grpc::Channel> channel_;
    std::string token_;
    std::string client_;
    grpc::ClientContext lease_ctx_;
    std::unique_ptr<grpc::ClientReader<vqscope::rpc::LeaseResponse>> lease_;
};

}  // namespace vqremote
