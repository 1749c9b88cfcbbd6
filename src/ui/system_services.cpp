/*
 * Passes each request on to the free function of the same name, adding only the default
 * directories to the search for tools. The object keeps no state, so the caller brings the runner,
 * tool directory and message boxes to each command.
 */
#include "ui/system_services.h"

#include "net/echo_probe.h"
#include "net/local_addresses.h"
#include "tools/arp_route_commands.h"
#include "tools/tool_locator.h"
#include "ui/program_location.h"

bool RealSystemServices::DiscoverLocalAddresses(std::vector<std::string>& addresses) {
    // The leading :: picks the free function; without it the name would mean this method, which
    // would call itself without end.
    return ::DiscoverLocalAddresses(addresses);
}

bool RealSystemServices::LocateTools(StatusSink& status, std::string& toolDir) {
    return ::LocateTools(DefaultToolDirectories(), status, toolDir);
}

ProbeResult RealSystemServices::PingHost(const std::string& host, int count) {
    return ::PingHost(host, count);
}

void RealSystemServices::RunArp(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
                                std::string_view mac, std::string_view ip, std::string_view adapter,
                                bool add) {
    ::RunArp(runner, toolDir, boxes, mac, ip, adapter, add);
}

void RealSystemServices::RunRoute(ToolRunner& runner, const std::string& toolDir,
                                  MessageBoxes& boxes, std::string_view ip,
                                  std::string_view adapter, bool add) {
    ::RunRoute(runner, toolDir, boxes, ip, adapter, add);
}

std::string RealSystemServices::HelpPagePath() {
    return ::HelpPagePath();
}
