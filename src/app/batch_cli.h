#pragma once

#include <cstdio>

struct CliArguments;
class SystemServices;

// quillon-cli --batch FILE, and --json for one device: reads and checks the list, runs the
// window's start-up once and then every device's assignment, several at a time, and returns
// the exit status (app/cli_run.h). `local` is the computer as it is, to check the adapters
// the list names; `chosen` the same with the adapter table narrowed by --adapter.
int RunBatchCli(const CliArguments& arguments, SystemServices& local, SystemServices& chosen,
                std::FILE* out, std::FILE* err);
