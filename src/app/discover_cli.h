#pragma once

#include "net/adapter_choice.h"

#include <cstdio>
#include <span>

struct CliArguments;

// quillon-cli --discover on the computer's `interfaces` (the -a addresses among them checked
// already): sweeps the subnets of the adapters (those named with -a, or all that can reach a
// device) and, where the listen tool may be used, listens for the devices on their links for
// --seconds; each device found is listed as it is heard, a line each or, with --json, a JSON
// object each, then a summary. Returns the exit status.
int RunDiscoverCli(const CliArguments& arguments, std::span<const InterfaceDescription> interfaces,
                   std::FILE* out, std::FILE* err);
