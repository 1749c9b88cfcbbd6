#pragma once

#include <cstdio>

struct CliArguments;
class SystemServices;

// quillon-cli --discover: sweeps the subnets of the adapters (those named with -a, or all that
// can reach a device) and lists every device that answered, a line each or, with --json, a
// JSON object each and a summary. Returns the exit status.
int RunDiscoverCli(const CliArguments& arguments, SystemServices& services, std::FILE* out,
                   std::FILE* err);
