#include "tools/tool_files.h"

namespace {

// The names the system's tools go by in the commands: ARP's and ping's as Windows spells them
// in its own directories.
std::string_view ToolFileName(Tool tool) {
    switch (tool) {
    case Tool::Ping:
        return "ping.exe";
    case Tool::Arp:
        return "Arp.exe";
    case Tool::Route:
        return "route.exe";
    }
    return {};
}

} // namespace

std::string ToolFilePath(std::string_view dir, Tool tool) {
    std::string path(dir);
    path += '\\';
    path += ToolFileName(tool);
    return path;
}
