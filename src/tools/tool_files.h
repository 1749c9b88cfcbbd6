#pragma once

#include <string>
#include <string_view>

// The three tools the program needs. Ping is only looked for: the echo probe sends its own
// echo requests.
enum class Tool { Ping, Arp, Route };

// The tool's name as Linux names it ("arp"), which its problem lines carry on every system.
std::string_view ToolName(Tool tool);

// The full path of `tool` in `dir`: the directory as given, one separator, the tool's file.
std::string ToolFilePath(std::string_view dir, Tool tool);
