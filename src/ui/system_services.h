#pragma once

#include "net/probe_result.h"

#include <string>
#include <string_view>
#include <vector>

class MessageBoxes;
class StatusSink;
class ToolRunner;

// What the dialog asks of the computer: its addresses, its network tools, echo requests and
// the ARP and route commands. Tests replace it, so that they need neither root nor a network.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // The computer's own IPv4 addresses; false when the host name cannot be read.
    virtual bool DiscoverLocalAddresses(std::vector<std::string>& addresses) = 0;
    // Finds the tools, writes a line to `status` for each missing one and stores their
    // directory in `toolDir`; true only when all are present.
    virtual bool LocateTools(StatusSink& status, std::string& toolDir) = 0;
    virtual ProbeResult PingHost(const std::string& host, int count) = 0;
    virtual void RunArp(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
                        std::string_view mac, std::string_view ip, std::string_view adapter,
                        bool add) = 0;
    virtual void RunRoute(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
                          std::string_view ip, std::string_view adapter, bool add) = 0;
    // Absolute path of the help page shipped with the program.
    virtual std::string HelpPagePath() = 0;
};

// The real computer.
class RealSystemServices final : public SystemServices {
public:
    bool DiscoverLocalAddresses(std::vector<std::string>& addresses) override;
    bool LocateTools(StatusSink& status, std::string& toolDir) override;
    ProbeResult PingHost(const std::string& host, int count) override;
    void RunArp(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
                std::string_view mac, std::string_view ip, std::string_view adapter,
                bool add) override;
    void RunRoute(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
                  std::string_view ip, std::string_view adapter, bool add) override;
    std::string HelpPagePath() override;
};
