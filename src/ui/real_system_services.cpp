#include "ui/real_system_services.h"

#include "net/echo_probe.h"
#include "net/local_addresses.h"
#include "tools/arp_route_commands.h"
#include "tools/tool_locator.h"
#include "ui/program_location.h"

bool RealSystemServices::DiscoverLocalAddresses(std::vector<std::string>& addresses) {
    return ::DiscoverLocalAddresses(addresses);
}

bool RealSystemServices::LocateTools(StatusSink& status, std::string& toolDir) {
    const bool allPresent = ::LocateTools(DefaultToolDirectories(), status, m_toolDir);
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

std::vector<LocalSubnet> RealSystemServices::LocalSubnets() {
    return DiscoverLocalSubnets();
}

bool RealSystemServices::OpenJournal(std::string& problem) {
    if (!m_journal) {
        const std::string directory = DefaultJournalDirectory();
        if (directory.empty()) {
            problem.clear();
            return false;
        }
        m_journal = RunJournal::Open(directory, problem);
    }
    return m_journal.has_value();
}

void RealSystemServices::RecordTry(const std::string& target, const std::string& adapter) {
    if (m_journal) {
        // A note that cannot be written costs only the undoing after a kill; the try goes on.
        std::string ignored;
        m_journal->Write({target, adapter, CurrentProcess(), CurrentNetworkStack()}, ignored);
    }
}

void RealSystemServices::ForgetTry() {
    if (m_journal) {
        std::string ignored;
        m_journal->Remove(CurrentProcess(), ignored);
    }
}

std::vector<std::string> RealSystemServices::InterruptedRunTargets() {
    return m_journal ? m_journal->TargetsLeftByEndedRuns() : std::vector<std::string>{};
}

void RealSystemServices::ForgetInterruptedRuns(const std::string& target) {
    if (m_journal) {
        m_journal->ForgetEndedRunsFor(target);
    }
}
