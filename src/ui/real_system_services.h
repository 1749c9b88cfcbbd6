#pragma once

#include "assign/system_services.h"
#include "tools/tool_runner.h"

#include <string>

// The real computer: discovery over the system's interface list, the tools found beside the
// program, echoes through the process's ICMP binding. Owns the one tool runner and remembers
// the directory LocateTools chose, so that the ARP and route commands run the tools found.
class RealSystemServices final : public SystemServices {
public:
    bool DiscoverLocalAddresses(std::vector<std::string>& addresses) override;
    bool LocateTools(StatusSink& status, std::string& toolDir) override;
    ProbeResult PingHost(const std::string& host, int count) override;
    bool RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                bool add) override;
    bool RunRoute(std::string_view ip, std::string_view adapter, bool add) override;
    std::string HelpPagePath() override;

private:
    ToolRunner m_runner;
    std::string m_toolDir;
};
