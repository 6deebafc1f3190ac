// standard.hpp - the standard gRPC services of vqscope-server: health checking
// (grpc.health.v1.Health: serving while the server takes calls) and server reflection
// (grpc.reflection.v1alpha.ServerReflection), both behind the access token.
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>
#include <vector>

#include "host.hpp"

namespace vqserver {

// The two services; @p names are the full names of the server's other services, which
// reflection lists (with these two) and health checking knows.
std::vector<std::unique_ptr<grpc::Service>> standard_services(Host &host, std::vector<std::string> names);

}  // namespace vqserver
