/*
 * Forwards each request for the computer's network state to free functions, and ties together the
 * three things that outlive a call: the tool directory, the entries this process added and the run
 * journal. LocateTools sets the directory that the ARP, route and lock calls read, so it comes
 * first. Deletes take their adapters and MAC from the added entries, or failing that from the
 * journal, which OpenJournal must have opened.
 */
#include "assign/real_system_services.h"

#include "assign/journal_match.h"
#include "net/echo_permission.h"
#include "net/echo_probe.h"
#include "net/local_addresses.h"
#include "net/neighbour_table.h"
#include "net/route_table.h"
#include "tools/arp_route_commands.h"
#include "tools/tool_locator.h"
#include "tools/tool_privileges.h"
#include "tools/tool_runner.h"

bool RealSystemServices::DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) {
    // The leading :: is needed: without it the name finds this method, which would call itself
    // without end.
    return ::DiscoverLocalAddresses(found);
}

bool RealSystemServices::LocateTools(StatusSink& status, std::string& toolDir) {
    const bool allPresent = ::LocateTools(DefaultToolDirectories(), status, m_toolDir);
    // Copied out even when the result is false, so the caller sees the directory in either case.
    toolDir = m_toolDir;
    return allPresent;
}

EchoSeries RealSystemServices::PingHost(Ipv4 host, int count, SeriesEnd end) {
    return SendEchoSeries(host, count, end);
}

bool RealSystemServices::ReadNeighbours(Ipv4 address, std::vector<NeighbourEntry>& found) {
    return ReadNeighbourEntries(address, found);
}

bool RealSystemServices::ReadRoutes(std::vector<RouteEntry>& found) {
    return ::ReadRoutes(found);
}

std::vector<std::string> RealSystemServices::WhatWillNotWork() {
    std::vector<std::string> lines;
    for (std::string line : {ToolsCannotChangeTables(m_toolDir), EchoesNotAllowed()}) {
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

bool RealSystemServices::ToolsCanChangeTables() {
    return ToolsCannotChangeTables(m_toolDir).empty();
}

ToolRun RealSystemServices::RunArp(const MacAddress& mac, Ipv4 ip, Ipv4 adapter, bool add) {
    ToolRunner runner;
    if (add) {
        // Noted before the tool runs and whatever its result, so an add that fails halfway can
        // still be deleted.
        m_added.Adding(ip, mac, adapter);
        return AddArpEntry(runner, m_toolDir, mac, ip, adapter, m_deletionTables);
    }
    // The clean-up deletes the route first, then the ARP entry: with it, nothing is left.
    const ToolRun run = DeleteArpEntry(runner, m_toolDir, ip, OwnEntriesFor(ip), m_deletionTables);
    if (run.started && run.problem.empty()) {
        m_added.Deleted(ip);
    }
    return run;
}

ToolRun RealSystemServices::RunRoute(Ipv4 ip, Ipv4 adapter, bool add) {
    ToolRunner runner;
    if (add) {
        m_added.Adding(ip, std::nullopt, adapter);
        return ::RunRoute(runner, m_toolDir, ip, adapter, add);
    }
    // m_added is not told of this delete: the ARP delete that follows looks up the same address.
    return DeleteHostRoute(runner, m_toolDir, ip, OwnEntriesFor(ip), m_deletionTables);
}

OwnEntries RealSystemServices::OwnEntriesFor(Ipv4 ip) const {
    OwnEntries own = m_added.For(ip);
    // Two ended runs that tried `ip` through different adapters with different MACs give both
    // adapters and no MAC.
    if (own.adapters.empty() && m_journal) {
        // Not this process's: what a killed run left, by the journal.
        own = m_journal->LeftByEndedRunsFor(ip);
    }
    return own;
}

std::string RealSystemServices::HelpPagePath() {
    return m_helpPagePath;
}

bool RealSystemServices::OpenJournal(std::string& problem) {
    if (!m_journal) {
        m_journal = RunJournal::OpenForThisProcess(problem);
    }
    return m_journal.has_value();
}

std::string RealSystemServices::RecordTry(Ipv4 target, Ipv4 adapter, unsigned interfaceIndex,
                                          const MacAddress& mac) {
    if (!m_journal) {
        return {}; // said once, at start-up
    }
    const std::optional<std::string> network = CurrentNetworkStack();
    if (!network) {
        return "the network namespace cannot be named";
    }
    std::string problem;
    // The result can be dropped because Write fills `problem` whenever it fails; an empty text
    // means the record is stored.
    m_journal->Write({target, adapter, CurrentProcess(), *network, mac, interfaceIndex}, problem);
    return problem;
}

void RealSystemServices::ForgetTry(Ipv4 target) {
    if (m_journal) {
        std::string ignored;
        // A record that stays is passed over while this process runs; a later Review drops it if
        // the tables hold nothing of it.
        m_journal->Remove(CurrentProcess(), target, ignored);
    }
}

std::vector<Ipv4> RealSystemServices::InterruptedRunTargets(std::vector<DroppedRecord>& dropped) {
    if (!m_journal) {
        return {};
    }
    JournalReview review = m_journal->Review(FindLeftInTables);
    dropped = std::move(review.dropped);
    // A member of a local is not moved implicitly, so without std::move the list would be copied.
    return std::move(review.targets);
}

void RealSystemServices::ForgetInterruptedRuns(Ipv4 target) {
    if (m_journal) {
        m_journal->ForgetEndedRunsFor(target);
    }
}

LockResult RealSystemServices::LockAddress(Ipv4 target, AddressLock& lock, std::string& problem) {
    return AddressLock::Take(m_toolDir, target, lock, problem);
}
