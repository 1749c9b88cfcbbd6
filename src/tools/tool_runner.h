#pragma once

#include <string>

// Runs one command-line tool as a child process with its standard output and standard error
// on one pipe, and reads that pipe to its end. The caller sets m_toolPath and m_toolArgs
// before each Run.
class ToolRunner final {
public:
    // 0 when the tool was started and its output read to the end; a negative code naming the
    // failed step otherwise (-30: nothing exists under m_toolPath). The tool's exit status is
    // not looked at.
    int Run();

    std::string m_toolPath;   // full path of the tool
    std::string m_toolArgs;   // argument text, words separated by blanks
    std::string m_toolOutput; // what the tool wrote during the last run (first 1023 bytes)
};
