/*
 * Joins directory and tool name with a slash: "/usr/sbin" and Tool::Arp give "/usr/sbin/arp".
 */
#include "tools/tool_files.h"

std::string ToolFilePath(std::string_view dir, Tool tool) {
    std::string path(dir);
    path += '/';
    path += ToolName(tool);
    return path;
}
