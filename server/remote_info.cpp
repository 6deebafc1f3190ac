// vqscope-remote-info - what vqscope-info prints, asked of a vqscope-server: the server's
// clients and sessions, the cards the driver enumerates there and the identity of one resource.
// Also the example of a C++ client.
//
//     VQSCOPE_TOKEN=... vqscope-remote-info --server HOST:PORT [--token-file FILE] [RESOURCE]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "client.hpp"
#include "vqscope_core.grpc.pb.h"
#include "vqscope_session.grpc.pb.h"

namespace {

// Returns 2, so a bad command line can be told from a failed request, which exits with 1.
int usage() {
    std::fputs("usage: vqscope-remote-info --server HOST:PORT [--token-file FILE] [--tls-ca FILE] [RESOURCE]\n"
               "The token comes from FILE or from the VQSCOPE_TOKEN environment variable.\n", stderr);
    return 2;
}

// Reads the token and the CA file. Trailing newlines, carriage returns and spaces are cut, since
// an editor's final newline would otherwise become part of the token. If the file can't be opened,
// out keeps its old value.
bool read_file(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return true;
}

// For calls that failed as RPCs. A driver error arrives inside a successful reply as a negative
// status and is handled where it is read.
int failed(const char *what, const grpc::Status &s) {
    std::fprintf(stderr, "vqscope-remote-info: %s: %s\n", what, s.error_message().c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string server, token, ca, resource = "SIM VQ7312 VXI";
    // Read before the options, so that --token-file replaces the environment's token.
    if (const char *env = std::getenv("VQSCOPE_TOKEN")) token = env;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails the i + 1 test here and falls through to
        // the "--" branch, which prints the usage. Of several plain arguments the last one becomes
        // the resource.
        if (arg == "--server" && i + 1 < argc) server = argv[++i];
        else if (arg == "--token-file" && i + 1 < argc) {
            if (!read_file(argv[++i], token)) return usage();
        } else if (arg == "--tls-ca" && i + 1 < argc) {
            if (!read_file(argv[++i], ca)) return usage();
        } else if (arg.rfind("--", 0) == 0) return usage();
        else resource = arg;
    }
    if (server.empty() || token.empty()) return usage();

    std::string error;
    // read_file cut the newline that ends the PEM text, so it is put back; without --tls-ca the
    // argument stays an empty string.
    auto connection = vqremote::Connection::open(server, token, error, ca.empty() ? "" : ca + "\n");
    if (!connection) {
        std::fprintf(stderr, "vqscope-remote-info: %s: %s\n", server.c_str(), error.c_str());
        return 1;
    }
    auto core = vqscope::rpc::Core::NewStub(connection->channel());
    auto sessions = vqscope::rpc::Session::NewStub(connection->channel());

    {
        // A gRPC ClientContext serves one call and can't be reused, so each request below makes
        // its own and passes it through prepare first.
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::ListResponse list;
        if (auto s = sessions->List(&ctx, vqscope::rpc::ListRequest(), &list); !s.ok()) return failed("list", s);
        std::printf("server:   %s (%u clients, %u sessions open)\n", server.c_str(), list.clients(), list.open_sessions());
    }
    // Cards are numbered from 1 and their count isn't asked for: the loop goes on until the driver
    // answers with a negative status. With two cards, n = 3 ends it. A failed RPC ends the program
    // instead.
    for (int n = 1;; ++n) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::CardRequest rq;
        rq.set_n(n);
        vqscope::rpc::CardResponse rs;
        if (auto s = core->Card(&ctx, rq, &rs); !s.ok()) return failed("card", s);
        if (rs.status() < 0) {
            if (n == 1) std::printf("cards:    none\n");
            break;
        }
        std::printf("card %d:   %s (interface type %u)\n", n, rs.resource().c_str(), rs.interface_type());
    }

    // Declared outside the block because the calls after it need the handle.
    vqscope::rpc::InitializeResponse opened;
    {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::InitializeRequest rq;
        rq.set_resource(resource);
        rq.set_id_query(1);
        if (auto s = core->Initialize(&ctx, rq, &opened); !s.ok()) return failed("initialize", s);
    }
    std::printf("resource: %s\n", resource.c_str());
    // The RPC went through but the driver refused the resource; there is no session to close.
    if (opened.status() < 0) {
        std::printf("  not opened (status %d)\n", opened.status());
        return 1;
    }
    grpc::ClientContext ctx;
    connection->prepare(ctx);
    vqscope::rpc::VersionsRequest rq;
    rq.set_handle(opened.handle());
    vqscope::rpc::VersionsResponse versions;
    if (auto s = core->Versions(&ctx, rq, &versions); !s.ok()) return failed("versions", s);
    // A status of 1 from Initialize marks a simulated instrument; other values that are not
    // negative print as hardware.
    std::printf("  %s\n  identity:  %s\n  driver:    %s\n", opened.status() == 1 ? "simulated" : "hardware",
                versions.idn().c_str(), versions.driver_rev().c_str());
    grpc::ClientContext ctx2;
    connection->prepare(ctx2);
    vqscope::rpc::NumOfChanRequest nq;
    nq.set_handle(opened.handle());
    vqscope::rpc::NumOfChanResponse channels;
    if (auto s = core->NumOfChan(&ctx2, nq, &channels); !s.ok()) return failed("channels", s);
    std::printf("  inputs:    %d\n", channels.inputs());
    grpc::ClientContext ctx3;
    connection->prepare(ctx3);
    vqscope::rpc::CloseRequest cq;
    cq.set_handle(opened.handle());
    vqscope::rpc::CloseResponse closed;
    // The result is ignored: everything has been printed by now, and a failed close doesn't change
    // the exit status.
    core->Close(&ctx3, cq, &closed);
    return 0;
}
