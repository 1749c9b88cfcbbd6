#pragma once

#include "assign/run_journal.h"
#include "assign/system_services.h"
#include "tools/checked_deletes.h"

#include <optional>
#include <string>
#include <utility>

// The real computer: discovery over the system's interface list, the tools found beside the
// program, echoes through the process's ICMP binding. Remembers the directory LocateTools
// chose, so that the ARP and route commands run the tools found. Once the tools are located,
// echoes and tool runs may be asked for from several threads at once (a batch of devices):
// each tool run has a runner of its own.
class RealSystemServices final : public SystemServices {
public:
    // `helpPagePath` is the page the window opens for help (the window's program knows where it
    // is installed); a front end without a help page gives none.
    explicit RealSystemServices(std::string helpPagePath = {})
        : m_helpPagePath(std::move(helpPagePath)) {}

    bool DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) override;
    bool LocateTools(StatusSink& status, std::string& toolDir) override;
    EchoSeries PingHost(Ipv4 host, int count, SeriesEnd end) override;
    bool ReadNeighbours(Ipv4 address, std::vector<NeighbourEntry>& found) override;
    bool ReadRoutes(std::vector<RouteEntry>& found) override;
    std::vector<std::string> WhatWillNotWork() override;
    bool ToolsCanChangeTables() override;
    ToolRun RunArp(const MacAddress& mac, Ipv4 ip, Ipv4 adapter, bool add) override;
    ToolRun RunRoute(Ipv4 ip, Ipv4 adapter, bool add) override;
    std::string HelpPagePath() override;
    bool OpenJournal(std::string& problem) override;
    std::string RecordTry(Ipv4 target, Ipv4 adapter, unsigned interfaceIndex,
                          const MacAddress& mac) override;
    void ForgetTry(Ipv4 target) override;
    std::vector<Ipv4> InterruptedRunTargets(std::vector<DroppedRecord>& dropped) override;
    void ForgetInterruptedRuns(Ipv4 target) override;
    LockResult LockAddress(Ipv4 target, AddressLock& lock, std::string& problem) override;

private:
    // What a delete for `ip` may take as Quillon's: what this process added, or else what
    // killed runs left by the journal.
    OwnEntries OwnEntriesFor(Ipv4 ip) const;

    const std::string m_helpPagePath;
    std::string m_toolDir;
    AddedEntries m_added;
    const std::optional<DeletionTables> m_deletionTables = PlatformDeletionTables();
    std::optional<RunJournal> m_journal; // in the platform's place for it, once opened
};
