#include "fake_system_services.h"

#include "base/status_sink.h"

namespace {

// The delete forms must not be handed a hardware address or an adapter.
std::string Absent(std::string_view value) {
    return value.empty() ? "" : " <unexpected " + std::string(value) + ">";
}

} // namespace

bool FakeSystemServices::DiscoverLocalAddresses(std::vector<std::string>& found) {
    calls.push_back("discover");
    if (!hostNameKnown) {
        return false;
    }
    found = addresses;
    return true;
}

bool FakeSystemServices::LocateTools(StatusSink& status, std::string& dir) {
    calls.push_back("locate");
    for (const std::string& line : missingToolLines) {
        status.AddStatus(line, false);
    }
    dir = toolDir;
    return missingToolLines.empty();
}

ProbeResult FakeSystemServices::PingHost(const std::string& host, int count) {
    calls.push_back("ping " + host + " x" + std::to_string(count));
    if (onPing) {
        onPing();
    }
    if (probes.empty()) {
        return ProbeResult::NoAnswer;
    }
    const ProbeResult result = probes.front();
    probes.pop_front();
    return result;
}

bool FakeSystemServices::RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                                bool add) {
    calls.push_back(add ? "arp -s " + std::string(ip) + " " + std::string(mac) + " " +
                              std::string(adapter)
                        : "arp -d " + std::string(ip) + Absent(mac) + Absent(adapter));
    return arpToolRuns;
}

bool FakeSystemServices::RunRoute(std::string_view ip, std::string_view adapter, bool add) {
    calls.push_back(add ? "route add " + std::string(ip) + " " + std::string(adapter)
                        : "route delete " + std::string(ip) + Absent(adapter));
    return routeToolRuns;
}
