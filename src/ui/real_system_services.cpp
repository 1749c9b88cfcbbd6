/*
 * Passes each service on to the free function of the same name, adding the runner and the tool
 * directory where a command needs them. LocateTools has to come before RunArp and RunRoute, which
 * use the directory it stored.
 */
#include "ui/real_system_services.h"

#include "net/echo_probe.h"
#include "net/local_addresses.h"
#include "tools/arp_route_commands.h"
#include "tools/tool_locator.h"
#include "ui/program_location.h"

bool RealSystemServices::DiscoverLocalAddresses(std::vector<std::string>& addresses) {
    // Without the leading :: the name would mean this member itself.
    return ::DiscoverLocalAddresses(addresses);
}

bool RealSystemServices::LocateTools(StatusSink& status, std::string& toolDir) {
    const bool allPresent = ::LocateTools(DefaultToolDirectories(), status, m_toolDir);
    // The caller gets the directory even when the result is false.
    toolDir = m_toolDir;
    return allPresent;
}

ProbeResult RealSystemServices::PingHost(const std::string& host, int count) {
    return ::PingHost(host, count);
}

bool RealSystemServices::RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                                bool add) {
    return ::RunArp(m_runner, m_toolDir, mac, ip, adapter, add);
}

bool RealSystemServices::RunRoute(std::string_view ip, std::string_view adapter, bool add) {
    return ::RunRoute(m_runner, m_toolDir, ip, adapter, add);
}

std::string RealSystemServices::HelpPagePath() {
    return ::HelpPagePath();
}
