#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

class SystemServices;

// Exit statuses of quillon-cli.
enum CliExit : int {
    kCliAssigned = 0,     // the run completed: the device answered
    kCliNotAssigned = 1,  // the run ended without success
    kCliBadArguments = 2, // nothing was run
    kCliNotReady = 3,     // start-up found a tool or a local address missing, or no host name
};

// Before the reason for an address no device can hold, on the command line and in a list.
inline constexpr const char* kNoDeviceCanHold = "no device can hold that address: ";

// The whole of quillon-cli after the program name: checks the arguments, then starts the
// engine's session and, when it is ready, runs the assignment, its progress shown as lines.
// `cannotRun`, when not empty, says why this process could change nothing (CliCannotRun): an
// assignment or a batch then ends before start-up with that warning and kCliNotReady.
int RunCli(std::span<const std::string> args, SystemServices& services, std::FILE* out,
           std::FILE* err, std::string_view cannotRun = {});
