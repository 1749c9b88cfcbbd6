#pragma once

#include <cstdio>

struct CliArguments;
class AssignmentSession;

// quillon-cli --batch FILE, and --json for one device: reads and checks the list against the
// interfaces `session` read, starts the session once and then runs every device's assignment,
// several at a time, and returns the exit status (app/cli_run.h). The adapters the list names
// must be addresses of this computer; --adapter names those tried for the other devices.
int RunBatchCli(const CliArguments& arguments, AssignmentSession& session, std::FILE* out,
                std::FILE* err);
