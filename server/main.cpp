// vqscope-server: the driver's whole interface over gRPC (see command.cpp for the options).
#include "command.hpp"

int main(int argc, char **argv) { return vqserver::run_command(argc, argv); }
