#pragma once

#include "assign/system_services.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The one fake of the computer: its answers are scripted and every call is recorded, in order,
// as one line ("discover", "locate", "ping <host> x<count>", "arp -s <ip> <mac> <adapter>",
// "arp -d <ip>", "route add <ip> <adapter>", "route delete <ip>").
class FakeSystemServices final : public SystemServices {
public:
    // Script.
    bool hostNameKnown = true;
    std::vector<std::string> addresses{"192.0.2.10"};
    std::vector<std::string> missingToolLines; // written by LocateTools
    std::string toolDir = "/opt/quillon/libexec/quillon";
    std::deque<ProbeResult> probes; // one per series; NoAnswer once exhausted
    std::function<void()> onPing;   // called as each series starts
    bool arpToolRuns = true;
    bool routeToolRuns = true;

    // Record.
    std::vector<std::string> calls;

    bool DiscoverLocalAddresses(std::vector<std::string>& found) override;
    bool LocateTools(StatusSink& status, std::string& dir) override;
    ProbeResult PingHost(const std::string& host, int count) override;
    bool RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                bool add) override;
    bool RunRoute(std::string_view ip, std::string_view adapter, bool add) override;
    std::string HelpPagePath() override { return "/opt/quillon/share/quillon/quillon.html"; }
};
