#pragma once

#include "tools/tool_files.h"

#include <functional>
#include <string>
#include <string_view>

class StatusSink;

// The two candidate directories of the tools, in the order they are considered.
struct ToolDirectories {
    std::string windowsDir; // first choice
    std::string systemDir;  // taken when the first holds no ping tool
    // Why a present tool file must not be run, empty when it may; unset: every one may.
    std::function<std::string(const std::string& path)> refusal;
    // With no ping tool in either directory: take the one that holds more of the others (the
    // first on a tie), so that only what is really missing is named. Unset: the second, as
    // Windows has always done.
    bool fullerWithoutPing = false;
};

// The status line of a missing tool, as users know it ("Arp.exe not found!").
std::string_view MissingToolLine(Tool tool);

// Where this installation keeps its tools: libexec/quillon beside the running executable
// (<dir of the executable>/../libexec/quillon), then the configured install prefix's. Run as
// root, tools that users other than root could change are refused.
ToolDirectories DefaultToolDirectories();

// Chooses the tools' directory, writes a status line for each missing tool and stores the
// chosen directory in `toolDir`. True only when ping, arp and route are all present. A refused
// tool counts as missing, its line followed by one that says why.
bool LocateTools(const ToolDirectories& dirs, StatusSink& status, std::string& toolDir);
