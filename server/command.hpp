// command.hpp - the vqscope-server command line, shared by the installed command and the
// test server that scripts stand-in instruments.
#pragma once

#include <functional>
#include <string>

namespace vqserver {

int run_command(int argc, char **argv, std::function<void(const std::string &resource, int driver)> on_open = {});

}  // namespace vqserver
