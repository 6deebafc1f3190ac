// fuzz_server_requests - vqscope-server's request decoding on fuzzer-written requests, through
// a real server on an in-process channel, authorised and with a lease and a simulated session
// of its own. Input: bytes 0-1 (little-endian) pick the method (any service, any kind of
// call), byte 2 holds flags, byte 3 an offset, the rest is the request as it arrives on the wire:
//   flag 1: when the bytes parse as the method's request and it has a handle, point the handle
//           at the open session, so the call reaches the driver;
//   flag 2: a streamed upload sends the bytes split into two messages at byte 3's offset.
// Any failure is either a gRPC status or a driver status; a crash, a hang (the run's timeout)
// or a sanitizer report is a fault.
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "server.hpp"
#include "services.hpp"
#include "vqscope_core.grpc.pb.h"
#include "vqscope_session.grpc.pb.h"

namespace {

namespace pb = google::protobuf;

struct Method {
    std::string path;  // "/vqscope.rpc.Core/Idn"
    const pb::Descriptor *request;
    bool client_streaming;
};

struct State {
    std::unique_ptr<vqserver::Server> server;
    std::shared_ptr<grpc::Channel> channel;
    std::string token;
    std::vector<Method> methods;
};

State &state() {
    static State *s = [] {
        // Malformed text fields are refused with a status; protobuf's log line for each of them
        // would only slow the run.
        pb::SetLogHandler([](pb::LogLevel, const char *, int, const std::string &) {});
        auto *st = new State();
        st->token = vqserver::generate_token();
        vqserver::Config config;
        config.token = st->token;
        std::string error;
        st->server = vqserver::Server::start(config, error);
        if (!st->server) __builtin_trap();
        grpc::ChannelArguments args;
        st->channel = st->server->in_process_channel(args);
        std::vector<std::string> names(std::begin(vqserver::kServiceNames), std::end(vqserver::kServiceNames));
        names.push_back(vqscope::rpc::Session::service_full_name());
        for (const std::string &name : names) {
            const pb::ServiceDescriptor *service = pb::DescriptorPool::generated_pool()->FindServiceByName(name);
            if (!service) __builtin_trap();
            for (int i = 0; i < service->method_count(); ++i) {
                const pb::MethodDescriptor *m = service->method(i);
                // A lease stays open for as long as its client: the harness holds one already.
                if (m->name() == "Lease") continue;
                st->methods.push_back({"/" + service->full_name() + "/" + m->name(), m->input_type(),
                                       m->client_streaming()});
            }
        }
        return st;
    }();
    return *s;
}

void authorise(grpc::ClientContext &ctx, const std::string &token, const std::string &client) {
    ctx.AddMetadata("authorization", "Bearer " + token);
    if (!client.empty()) ctx.AddMetadata("vqscope-client", client);
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

// The request with its handle pointed at @p session, when the bytes parse and it has one.
std::string aimed(const Method &method, const std::string &bytes, int session) {
    std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(method.request)->New());
    const pb::FieldDescriptor *handle = method.request->FindFieldByName("handle");
    if (!handle || handle->type() != pb::FieldDescriptor::TYPE_INT32 || handle->is_repeated() ||
        !message->ParseFromString(bytes))
        return bytes;
    message->GetReflection()->SetInt32(message.get(), handle, session);
    return message->SerializeAsString();
}

bool next(grpc::CompletionQueue &cq) {
    void *tag = nullptr;
    bool ok = false;
    return cq.Next(&tag, &ok) && ok;
}

// One call of any kind as a generic stream: the messages, the end of the writes, every reply.
void call(grpc::GenericStub &stub, const State &st, const std::string &client, const Method &method,
          const std::vector<std::string> &messages) {
    grpc::CompletionQueue cq;
    grpc::ClientContext ctx;
    authorise(ctx, st.token, client);
    auto stream = stub.PrepareCall(&ctx, method.path, &cq);
    stream->StartCall(nullptr);
    bool ok = next(cq);
    for (const std::string &m : messages) {
        if (!ok) break;
        grpc::Slice slice(m);
        grpc::ByteBuffer buffer(&slice, 1);
        stream->Write(buffer, nullptr);
        ok = next(cq);
    }
    if (ok) {
        stream->WritesDone(nullptr);
        ok = next(cq);
    }
    grpc::ByteBuffer reply;
    while (ok) {
        stream->Read(&reply, nullptr);
        ok = next(cq);
    }
    grpc::Status status;
    stream->Finish(&status, nullptr);
    next(cq);
    cq.Shutdown();
    while (next(cq)) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    State &st = state();
    const Method &method = st.methods[(data[0] | data[1] << 8) % st.methods.size()];
    const bool aim = data[2] & 1, split = data[2] & 2;
    const std::string body(reinterpret_cast<const char *>(data + 4), size - 4);

    // A lease and a simulated session of this input's own; both end with it.
    auto sessions = vqscope::rpc::Session::NewStub(st.channel);
    grpc::ClientContext lease_ctx;
    authorise(lease_ctx, st.token, "");
    auto lease = sessions->Lease(&lease_ctx, vqscope::rpc::LeaseRequest());
    vqscope::rpc::LeaseResponse named;
    if (!lease->Read(&named)) __builtin_trap();
    int session = 0;
    {
        grpc::ClientContext ctx;
        authorise(ctx, st.token, named.client());
        vqscope::rpc::InitializeRequest rq;
        rq.set_resource("SIM VQ7312 VXI");
        vqscope::rpc::InitializeResponse rs;
        if (!vqscope::rpc::Core::NewStub(st.channel)->Initialize(&ctx, rq, &rs).ok() || rs.status() < 0)
            __builtin_trap();
        session = rs.handle();
    }

    std::string request = aim ? aimed(method, body, session) : body;
    std::vector<std::string> messages;
    if (split && method.client_streaming && !request.empty()) {
        const std::size_t at = data[3] % request.size();
        messages = {request.substr(0, at), request.substr(at)};
    } else {
        messages = {request};
    }
    grpc::GenericStub stub(st.channel);
    call(stub, st, named.client(), method, messages);

    // Every session of this input's client closes before the next input opens the simulator,
    // which one client holds at a time (the lease's end is seen a moment after it is cancelled).
    {
        grpc::ClientContext ctx;
        authorise(ctx, st.token, named.client());
        vqscope::rpc::ListResponse mine;
        if (!sessions->List(&ctx, vqscope::rpc::ListRequest(), &mine).ok()) __builtin_trap();
        for (const auto &entry : mine.sessions()) {
            grpc::ClientContext close_ctx;
            authorise(close_ctx, st.token, named.client());
            vqscope::rpc::CloseRequest rq;
            rq.set_handle(entry.handle());
            vqscope::rpc::CloseResponse rs;
            vqscope::rpc::Core::NewStub(st.channel)->Close(&close_ctx, rq, &rs);
        }
    }
    lease_ctx.TryCancel();
    lease->Finish();
    return 0;
}
