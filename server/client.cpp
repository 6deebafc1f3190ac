/*
 * Connects by starting a long-lived streaming call, the lease, and takes the client name from its
 * first message. Later calls carry that name with the token, so they can be prepared only after
 * open has succeeded. The destructor cancels the stream and waits for it to end.
 */
#include "client.hpp"

#include <chrono>

namespace vqremote {

std::unique_ptr<Connection> Connection::open(const std::string &target, const std::string &token,
                                             std::string &error, const std::string &root_certificates) {
    std::unique_ptr<Connection> c(new Connection());
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (root_certificates.empty()) {
        credentials = grpc::InsecureChannelCredentials();
    } else {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = root_certificates;
        credentials = grpc::SslCredentials(tls);
    }
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 10000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 5000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    args.SetMaxReceiveMessageSize(16 << 20);
    c->channel_ = grpc::CreateCustomChannel(target, credentials, args);
    c->token_ = token;
    c->lease_ctx_.AddMetadata("authorization", "Bearer " + token);
    c->lease_ctx_.set_deadline(std::chrono::system_clock::time_point::max());
    auto stub = vqscope::rpc::Session::NewStub(c->channel_);
    c->lease_ = stub->Lease(&c->lease_ctx_, vqscope::rpc::LeaseRequest());
    vqscope::rpc::LeaseResponse first;
    // Blocks until the server answers. A false result means the stream has ended, and Finish then
    // gives the reason.
    if (!c->lease_->Read(&first)) {
        grpc::Status s = c->lease_->Finish();
        // Keeps the destructor from finishing the same call a second time.
        c->lease_.reset();
        error = s.error_message().empty() ? "cannot reach the server" : s.error_message();
        return nullptr;
    }
    c->client_ = first.client();
    return c;
}

void Connection::prepare(grpc::ClientContext &ctx) const {
    ctx.AddMetadata("authorization", "Bearer " + token_);
    ctx.AddMetadata("vqscope-client", client_);
}

Connection::~Connection() {
    if (lease_) {
        lease_ctx_.TryCancel();  // ends the lease: the server closes what is still open
        // Waits for the cancelled call to end before its context is destroyed.
        lease_->Finish();
    }
}

}  // namespace vqremote
