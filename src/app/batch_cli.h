#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct CliArguments;
class AssignmentSession;

// quillon-cli --batch FILE, and --json for one device: reads and checks the list against the
// interfaces `session` read, starts the session once and then runs every device's assignment,
// several at a time, and returns the exit status (app/cli_run.h). The adapters the list names
// must be addresses of this computer; --adapter names those tried for the other devices.
int RunBatchCli(const CliArguments& arguments, AssignmentSession& session, std::FILE* out,
                std::FILE* err);

// Why a run of `devices` devices did not start: each mistake on `err`, one a line, and with
// --json also the one summary object scripts expect, `exitStatus` and the mistakes in it.
// Returns `exitStatus`.
int RefuseToRun(const CliArguments& arguments, std::size_t devices, int exitStatus,
                const std::vector<std::string>& mistakes, std::FILE* out, std::FILE* err);
