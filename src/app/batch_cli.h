#pragma once

#include <cstdio>

struct CliArguments;
class SystemServices;

// quillon-cli --batch FILE, and --json for one device: reads and checks the list, runs the
// window's start-up once and then every device's assignment, several at a time, and returns
// the exit status (app/cli_run.h). The adapters the list names must be addresses of the
// computer `services` stands for; --adapter names those tried for the other devices.
int RunBatchCli(const CliArguments& arguments, SystemServices& services, std::FILE* out,
                std::FILE* err);
