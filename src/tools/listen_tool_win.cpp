#include "tools/listen_tool.h"

// Windows has no listen tool: discovery sweeps through the system there.

std::string ListenToolPath() {
    return {};
}

std::string ListenToolCannotHear(const std::string& /*path*/) {
    return "hearing devices without an address needs the listen tool, which is Linux's only";
}

std::string UnheardDevicesNote(const std::string& /*why*/) {
    return "devices without an address cannot be heard on Windows";
}

ListenRun::~ListenRun() = default;

std::string ListenRun::Start(const std::string& /*path*/,
                             const std::vector<std::string>& /*arguments*/) {
    return "the listen tool is Linux's only";
}

bool ListenRun::ReadLines(std::chrono::milliseconds /*wait*/, std::size_t /*longest*/,
                          std::vector<std::string>& /*lines*/) {
    return false;
}

int ListenRun::Finish(std::size_t /*longest*/, std::vector<std::string>& /*lines*/) {
    return -1;
}
