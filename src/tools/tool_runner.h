#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs one command-line tool as a child process with its standard output and standard error
// on one pipe, and reads that pipe to its end. The caller sets m_toolPath and m_toolArgs
// before each Run. A tool that has not ended within m_timeLimit is ended together with every
// process it started in its group, so that a hanging tool cannot hold a run.
class ToolRunner final {
public:
    // The ARP and route tools end in milliseconds; one that takes this long hangs.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    // 0 when the tool was started and its output read to the end; a negative code naming the
    // failed step otherwise (-30: nothing exists under m_toolPath; -31: the tool did not end
    // within m_timeLimit and was ended). Whether the tool did what it was asked is left to the
    // caller: its exit status and output are kept below.
    int Run();

    std::string m_toolPath;   // full path of the tool
    // The arguments after the tool's name, each handed to the tool as it is: no shell or
    // splitting ever interprets them (on Windows the command line is built to give the tool
    // exactly these back).
    std::vector<std::string> m_toolArgs;
    std::string m_toolOutput; // what the tool wrote during the last run (first 1023 bytes)
    // The tool's exit status after a run that returned 0; -1 when it was ended by a signal,
    // 0 where the platform does not tell.
    int m_exitStatus = 0;
    // Why the last run failed, in the system's words ("Permission denied"); empty after a run
    // that returned 0, and where the platform does not tell.
    std::string m_runProblem;
    // From the start of the tool to its end, output closed and process gone; tests shorten it.
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
};
