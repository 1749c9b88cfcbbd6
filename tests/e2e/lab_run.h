#pragma once

#include <string>
#include <vector>

// One run of a command inside a lab made by scripts/lab.sh, with what it left behind.
struct LabRun {
    std::string problem; // empty when the lab itself worked
    int status = -1;     // the command's exit status
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::string deviceLog;
    std::string neighBefore;
    std::string routeBefore;
    std::string neighAfter;
    std::string permanentAfter; // permanent neighbour entries after the run
    std::string routeAfter;     // every IPv4 route of every table after the run
    bool answersAfter = false;  // something answered a ping at the target after the run
};

// Runs `command` in a fresh lab (`labOptions` are the script's options) and collects the run.
LabRun RunInLab(const std::vector<std::string>& labOptions, const std::vector<std::string>& command,
                const std::string& target);

// The run's status, streams and device log, for a failure message.
std::string Transcript(const LabRun& run);

// quillon-cli and the simulated device as built with the tests.
std::string CliPath();

// True when `table` (output of `ip route` or `ip neigh`) has an entry for `address` itself.
bool HasEntryFor(const std::string& table, const std::string& address);
