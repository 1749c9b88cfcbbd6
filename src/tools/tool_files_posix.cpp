#include "tools/tool_files.h"

namespace {

std::string_view ToolFileName(Tool tool) {
    switch (tool) {
    case Tool::Ping:
        return "ping";
    case Tool::Arp:
        return "arp";
    case Tool::Route:
        return "route";
    }
    return {};
}

} // namespace

std::string ToolFilePath(std::string_view dir, Tool tool) {
    std::string path(dir);
    path += '/';
    path += ToolFileName(tool);
    return path;
}
