#pragma once

#include <chrono>
#include <string>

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
    // within m_timeLimit and was ended). The tool's exit status is not looked at.
    int Run();

    std::string m_toolPath;   // full path of the tool
    std::string m_toolArgs;   // argument text, words separated by blanks
    std::string m_toolOutput; // what the tool wrote during the last run (first 1023 bytes)
    // From the start of the tool to its end, output closed and process gone; tests shorten it.
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
};
