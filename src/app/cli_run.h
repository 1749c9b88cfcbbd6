#pragma once

#include "app/cli_exit.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

class SystemServices;
struct CliArguments;
struct ConsoleStyle;

// How quillon-cli shows progress on `out` and `err`, as `arguments` and the terminal ask.
ConsoleStyle StyleFor(const CliArguments& arguments, std::FILE* out, std::FILE* err);

// The whole of quillon-cli after the program name: checks the arguments, then starts the
// engine's session and, when it is ready, runs the assignment, its progress shown as lines.
// `cannotRun`, when not empty, says why this process could change nothing (CliCannotRun): an
// assignment or a batch then ends before start-up with that warning and kCliNotReady.
int RunCli(std::span<const std::string> args, SystemServices& services, std::FILE* out,
           std::FILE* err, std::string_view cannotRun = {});
