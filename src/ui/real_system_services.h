#pragma once

#include "assign/run_journal.h"
#include "assign/system_services.h"
#include "tools/tool_runner.h"

#include <optional>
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
    std::vector<LocalSubnet> LocalSubnets() override;
    bool OpenJournal(std::string& problem) override;
    void RecordTry(const std::string& target, const std::string& adapter) override;
    void ForgetTry() override;
    std::vector<std::string> InterruptedRunTargets() override;
    void ForgetInterruptedRuns(const std::string& target) override;

private:
    ToolRunner m_runner;
    std::string m_toolDir;
    std::optional<RunJournal> m_journal; // in the platform's place for it, once opened
};
