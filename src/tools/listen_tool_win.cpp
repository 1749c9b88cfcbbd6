#include "tools/listen_tool.h"

// Windows has no listen tool: quillon-cli's discovery sweeps through the system there, and the
// window's device list also listens on the DHCP servers' port (DhcpPortSearch).

std::string ListenToolPath() {
    return {};
}

std::string ListenToolCannotHear(const std::string& /*path*/) {
    return "hearing devices without an address needs the listen tool, which is Linux's only";
}

std::string UnheardDevicesNote(const std::string& /*why*/) {
    return "devices without an address are heard on Windows only by the window's Find devices..., "
           "which listens for their DHCP requests";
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
