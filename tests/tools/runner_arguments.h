#pragma once

// What the tool runners of every platform are tested with alike: the arguments a tool must
// receive exactly as the runner was given them, and the probe's commands.
#include <sstream>
#include <string>
#include <vector>

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args; // after the probe's "args"
};

// Nothing in an argument is special: not a shell's syntax, not blanks, not quotation marks or
// the backslashes before them (Windows' command-line parsing), not emptiness.
inline const ArgumentCase kArgumentCases[] = {
    {"ToolWords", {"-s", "10.0.0.5", "00-11-22-33-44-55", "10.0.0.1"}},
    {"ShellSyntax", {"$(id)>x;|&*", "`id`", "%PATH%", "a'b"}},
    {"Blanks", {"my tools", " lead", "trail ", "tab\there", " "}},
    {"QuotationMarks", {"say \"hi\"", "\"", "a\"b", "\"\""}},
    {"Backslashes", {"C:\\dir\\", "a\\\\b", "end\\\\", "\\\"quoted\\\"", "\\"}},
    {"Empty", {"", "x", ""}},
    {"Long", {std::string(300, 'w'), std::string(40, ' '), "end"}},
};

// The probe's "args" output for a run of `path` with "args" and `args`: every argument, the
// program's own name first, in brackets, one a line.
inline std::string ArgsOutput(const std::string& path, const std::vector<std::string>& args) {
    std::string output = "[" + path + "]\n[args]\n";
    for (const std::string& arg : args) {
        output += "[" + arg + "]\n";
    }
    return output;
}

// A probe command of plain words ("bytes 1000 100") as the runner's arguments.
inline std::vector<std::string> ProbeWords(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    return args;
}
