// standard.cpp - the standard gRPC services: health checking and server reflection, on the
// synchronous API as every other service, behind the host's access token.
#include "standard.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "health.grpc.pb.h"
#include "reflection.grpc.pb.h"

namespace vqserver {

namespace {

namespace pb = google::protobuf;
using Health = grpc::health::v1::HealthCheckResponse;

// Answers health calls from two sources: the set of names fixed at construction, and the host's
// accepting state, read when a call comes in. No health state is kept here, so there is nothing to
// update when the server changes.
class HealthService final : public grpc::health::v1::Health::Service {
public:
    // The set drops duplicate names, and its order plays no part because the names are only looked
    // up.
    HealthService(Host &host, std::vector<std::string> names) : host_(host), names_(names.begin(), names.end()) {}

    // The token is tested before the name, so a caller without access cannot find out which
    // services exist. An unknown name fails the call here, while Watch reports it inside a
    // message.
    grpc::Status Check(grpc::ServerContext *ctx, const grpc::health::v1::HealthCheckRequest *rq,
                       Health *rs) override {
        if (grpc::Status s = host_.authorize(ctx); !s.ok()) return s;
        if (!known(rq->service())) return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown service");
        // A server that no longer accepts calls still gets an OK call status; NOT_SERVING travels
        // in the reply.
        rs->set_status(now());
        return grpc::Status::OK;
    }

    // Sends at most two messages: the state now and, if that was SERVING, the change at shutdown.
    // The call occupies its handler thread for as long as it waits.
    grpc::Status Watch(grpc::ServerContext *ctx, const grpc::health::v1::HealthCheckRequest *rq,
                       grpc::ServerWriter<Health> *out) override {
        if (grpc::Status s = host_.authorize(ctx); !s.ok()) return s;
        Health reply;
        if (!known(rq->service())) {
            reply.set_status(Health::SERVICE_UNKNOWN);
            out->Write(reply);
            return grpc::Status::OK;
        }
        // Serving until shutdown, which is the one change there is to report; the stream then
        // ends with the server.
        reply.set_status(now());
        // A failed write means the stream is closed, so waiting for shutdown would serve nobody.
        if (!out->Write(reply)) return grpc::Status::OK;
        // Tests the status that was sent, not a fresh one, so the second message is always a
        // change from the first. When the wait returns false, the stream ends without it.
        if (reply.status() == Health::SERVING && host_.wait_for_shutdown(ctx)) {
            reply.set_status(Health::NOT_SERVING);
            out->Write(reply);
        }
        return grpc::Status::OK;
    }

private:
    // The empty name asks about the server as a whole and is therefore always known.
    bool known(const std::string &service) const { return service.empty() || names_.count(service) != 0; }
    Health::ServingStatus now() const { return host_.accepting() ? Health::SERVING : Health::NOT_SERVING; }

    // Held by reference, so the host must outlive the service.
    Host &host_;
    // Const after construction, so handlers running on several threads can read it without a lock.
    const std::set<std::string> names_;
};

namespace rf = grpc::reflection::v1alpha;

// Answers reflection requests from the descriptors linked into this program; only the list of
// services comes from the names passed in.
class ReflectionService final : public rf::ServerReflection::Service {
public:
    ReflectionService(Host &host, std::vector<std::string> names) : host_(host), names_(std::move(names)) {}

    // Gives one response per request, in order, until the client stops sending. The token is
    // checked once for the whole stream.
    grpc::Status ServerReflectionInfo(grpc::ServerContext *ctx,
                                      grpc::ServerReaderWriter<rf::ServerReflectionResponse, rf::ServerReflectionRequest>
                                          *stream) override {
        if (grpc::Status s = host_.authorize(ctx); !s.ok()) return s;
        rf::ServerReflectionRequest rq;
        while (stream->Read(&rq)) {
            // A new response each time keeps fields of the previous answer out of this one.
            rf::ServerReflectionResponse rs;
            rs.set_valid_host(rq.host());
            *rs.mutable_original_request() = rq;
            // A failed lookup is written into the response as an error, so the stream goes on to
            // the next request.
            answer(rq, rs);
            if (!stream->Write(rs)) break;
        }
        return grpc::Status::OK;
    }

private:
    void answer(const rf::ServerReflectionRequest &rq, rf::ServerReflectionResponse &rs) const {
        const pb::DescriptorPool *pool = pb::DescriptorPool::generated_pool();
        switch (rq.message_request_case()) {
        case rf::ServerReflectionRequest::kListServices:
            // The mutable accessor creates the list on first use and returns the same one
            // afterwards, so the names add up in one response.
            for (const std::string &name : names_) rs.mutable_list_services_response()->add_service()->set_name(name);
            return;
        case rf::ServerReflectionRequest::kFileByFilename:
            return files(pool->FindFileByName(rq.file_by_filename()), rs);
        case rf::ServerReflectionRequest::kFileContainingSymbol:
            return files(pool->FindFileContainingSymbol(rq.file_containing_symbol()), rs);
        case rf::ServerReflectionRequest::kFileContainingExtension: {
            // Extension numbers are unique only within the message they extend, so that type is
            // looked up first. An unknown type or number ends as a null file, which becomes "not
            // found".
            const pb::Descriptor *type = pool->FindMessageTypeByName(rq.file_containing_extension().containing_type());
            const pb::FieldDescriptor *field =
                type ? pool->FindExtensionByNumber(type, rq.file_containing_extension().extension_number()) : nullptr;
            return files(field ? field->file() : nullptr, rs);
        }
        case rf::ServerReflectionRequest::kAllExtensionNumbersOfType: {
            const pb::Descriptor *type = pool->FindMessageTypeByName(rq.all_extension_numbers_of_type());
            // An unknown type is an error, but a known type without extensions gets a normal
            // answer with no numbers.
            if (!type) return not_found(rs);
            std::vector<const pb::FieldDescriptor *> extensions;
            pool->FindAllExtensions(type, &extensions);
            auto *numbers = rs.mutable_all_extension_numbers_response();
            numbers->set_base_type_name(type->full_name());
            for (const auto *e : extensions) numbers->add_extension_number(e->number());
            return;
        }
        default:
            // Also reached when the request has none of its alternatives set.
            rs.mutable_error_response()->set_error_code(static_cast<int>(grpc::StatusCode::UNIMPLEMENTED));
            rs.mutable_error_response()->set_error_message("request not understood");
        }
    }

    // The file and every file it imports, each once, the file asked for first.
    static void files(const pb::FileDescriptor *file, rf::ServerReflectionResponse &rs) {
        if (!file) return not_found(rs);
        // Breadth-first walk over the imports. If a imports b and c, and both import d, the answer
        // holds a, b, c, d.
        std::vector<const pb::FileDescriptor *> todo{file};
        std::set<const pb::FileDescriptor *> seen{file};
        auto *out = rs.mutable_file_descriptor_response();
        while (!todo.empty()) {
            const pb::FileDescriptor *f = todo.front();
            todo.erase(todo.begin());
            pb::FileDescriptorProto proto;
            f->CopyTo(&proto);
            // Each entry is the serialized bytes of one file descriptor, not a nested message.
            out->add_file_descriptor_proto(proto.SerializeAsString());
            // insert() reports true only for a file not met before, which keeps a shared import
            // from being sent twice.
            for (int i = 0; i < f->dependency_count(); ++i)
                if (seen.insert(f->dependency(i)).second) todo.push_back(f->dependency(i));
        }
    }

    static void not_found(rf::ServerReflectionResponse &rs) {
        rs.mutable_error_response()->set_error_code(static_cast<int>(grpc::StatusCode::NOT_FOUND));
        rs.mutable_error_response()->set_error_message("not found");
    }

    Host &host_;
    const std::vector<std::string> names_;
};

}  // namespace

// Both names are added before either service is built, so each service knows itself and the other.
// The caller owns the result, and host must outlive it.
std::vector<std::unique_ptr<grpc::Service>> standard_services(Host &host, std::vector<std::string> names) {
    names.push_back(grpc::health::v1::Health::service_full_name());
    names.push_back(rf::ServerReflection::service_full_name());
    std::vector<std::unique_ptr<grpc::Service>> out;
    out.push_back(std::make_unique<HealthService>(host, names));
    out.push_back(std::make_unique<ReflectionService>(host, names));
    return out;
}

}  // namespace vqserver
