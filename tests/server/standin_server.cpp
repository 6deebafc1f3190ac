// vqscope-server with emulated instruments on the stand-in I/O library, for the server tests.
//
//     test-server [--standin RESOURCE]... [--gate FIFO] [vqscope-server options]
//
// Each stand-in instrument n (counted from 1 in the order given) answers "*IDN?" with
// "VQAR,VQ7312PXI,SN<n>" and every other query with "<n>000", so a reply that reaches the wrong
// session shows. With --gate, an "*OPC?" query on the first instrument writes "gate reached" to
// standard error and waits until a byte can be read from FIFO: a call that is in progress for
// exactly as long as the test wants.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.hpp"
#include "vqlink_control.h"

namespace {

struct Standin {
    std::string resource;
    std::string answer;
    std::string gate;  // first instrument only
};

std::vector<std::unique_ptr<Standin>> standins;

int respond(void *context, int, const char *query, char *reply, size_t size) {
    const auto &s = *static_cast<Standin *>(context);
    if (!s.gate.empty() && std::strcmp(query, "*OPC?") == 0) {
        std::fputs("gate reached\n", stderr);
        std::fflush(stderr);
        const int fd = open(s.gate.c_str(), O_RDONLY);
        char byte = 0;
        if (fd >= 0) {
            (void)!read(fd, &byte, 1);
            close(fd);
        }
        std::snprintf(reply, size, "1");
        return 0;
    }
    std::snprintf(reply, size, "%s", s.answer.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> rest{argv[0]};
    std::string gate;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--standin") == 0 && i + 1 < argc) {
            auto s = std::make_unique<Standin>();
            s->resource = argv[++i];
            s->answer = std::to_string(standins.size() + 1) + "000";
            standins.push_back(std::move(s));
        } else if (std::strcmp(argv[i], "--gate") == 0 && i + 1 < argc) {
            gate = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!standins.empty()) standins.front()->gate = gate;
    for (const auto &s : standins) {
        const vqlinkctl_config config = vqlinkctl_default_config(0x12000201);
        vqlinkctl_register(s->resource.c_str(), &config);
    }
    return vqserver::run_command(static_cast<int>(rest.size()), rest.data(), [](const std::string &resource, int driver) {
        for (const auto &s : standins) {
            if (s->resource != resource) continue;
            const std::string idn = "VQAR,VQ7312PXI,SN" + s->answer.substr(0, s->answer.size() - 3);
            vqlinkctl_set_answer(driver, "*IDN?", idn.c_str());
            vqlinkctl_set_responder(driver, respond, s.get());
        }
    });
}
