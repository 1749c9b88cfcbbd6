#pragma once

#include "assign/system_services.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Interfaces as discovery describes them, for scripting the fake below.
// An Ethernet adapter that can carry the method, holding `address`/`prefixLength`.
InterfaceDescription UsableAdapter(const std::string& name, const std::string& address,
                                   int prefixLength = 24);
// A VPN's tun device whose client is not connected: up, without carrier, holding `address`/24.
InterfaceDescription IdleTunnel(const std::string& name, const std::string& address);
// A neighbour entry of interface `interfaceIndex` that answered ARP for `address` from `mac`
// `sinceConfirmed` ago, in `state`.
NeighbourEntry Answered(const std::string& address, const std::string& mac,
                        unsigned interfaceIndex = 1,
                        std::chrono::milliseconds sinceConfirmed = std::chrono::milliseconds(0),
                        NeighbourState state = NeighbourState::Reachable);

// An Ethernet port with carrier but no IPv4 address, as without a DHCP server.
InterfaceDescription Unaddressed(const std::string& name);

// The one fake of the computer: its answers are scripted and every call is recorded, in order,
// as one line ("discover", "locate", "not working", "ping <host> x<count>" (with " until
// answered" for a series that ends at its first answer), "neighbours <ip>",
// "arp -s <ip> <mac> <adapter>", "arp -d <ip>", "route add <ip> <adapter>", "route delete <ip>");
// of the journal, the changes ("journal try <ip> <adapter>", "journal done <ip>",
// "journal forget <ip>"). The runs of a batch may share it from several threads.
class FakeSystemServices final : public SystemServices {
public:
    // Script.
    bool hostNameKnown = true;
    // Each address on an Ethernet adapter of its own that can carry the method ("eth0" holding
    // the first, and so on), /24; then `otherInterfaces` as they are.
    std::vector<std::string> addresses{"192.0.2.10"};
    std::vector<InterfaceDescription> otherInterfaces;
    std::vector<std::string> missingToolLines; // written by LocateTools
    std::string toolDir = "/opt/quillon/libexec/quillon";
    std::deque<ProbeResult> probes; // one per series; NoAnswer once exhausted
    // One per series to the host named, whichever thread sends it; before `probes`.
    std::map<std::string, std::deque<ProbeResult>> probesFor;
    // When not empty, taken before `probes`: one per series, with its count of answers.
    std::deque<EchoSeries> series;
    // What the neighbour table holds for an address at each read; nothing when not set.
    std::function<std::vector<NeighbourEntry>(Ipv4 address)> neighbours;
    // Whether the adapters carry the system's numbers (eth0 interface 1, the next 2, ...). Only
    // then does a run read the neighbour table, so that only the tests about it see it read.
    bool numberedInterfaces = false;
    bool neighboursReadable = true;
    // The routing tables; reading them changes nothing and is not recorded.
    std::vector<RouteEntry> routes;
    bool routesReadable = true;
    std::function<void()> onPing; // called as each series starts
    bool arpToolRuns = true;      // false: no ARP command can be started
    bool routeToolRuns = true;    // false: no route command can be started
    // When set, what each started tool run came to, by its recorded call line.
    std::function<ToolRun(const std::string& call)> toolRun;
    std::vector<std::string> notWorking;       // what WhatWillNotWork says
    bool toolsCanChange = true;                // what ToolsCanChangeTables says
    std::string journalProblem;                // non-empty: OpenJournal fails with it
    std::vector<std::string> interruptedRuns;  // InterruptedRunTargets; forgotten ones go
    std::vector<DroppedRecord> droppedRecords; // InterruptedRunTargets's drops, said once
    std::string recordProblem;                 // non-empty: RecordTry fails with it
    std::set<std::string> heldElsewhere;       // addresses another run holds the lock of
    std::string lockProblem;                   // non-empty: LockAddress fails with it
    // Addresses whose lock a process that cannot change the tables holds, and who that is.
    std::map<std::string, std::string> heldByOutsider;

    // Record. Read it once the runs are over.
    std::vector<std::string> calls;
    std::vector<unsigned> triedInterfaces; // the interface of each RecordTry, in order

    bool DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) override;
    bool LocateTools(StatusSink& status, std::string& dir) override;
    EchoSeries PingHost(Ipv4 host, int count, SeriesEnd end) override;
    bool ReadNeighbours(Ipv4 address, std::vector<NeighbourEntry>& found) override;
    bool ReadRoutes(std::vector<RouteEntry>& found) override;
    std::vector<std::string> WhatWillNotWork() override;
    bool ToolsCanChangeTables() override { return toolsCanChange; }
    ToolRun RunArp(const MacAddress& mac, Ipv4 ip, Ipv4 adapter, bool add) override;
    ToolRun RunRoute(Ipv4 ip, Ipv4 adapter, bool add) override;
    std::string HelpPagePath() override { return "/opt/quillon/share/quillon/quillon.html"; }
    bool OpenJournal(std::string& problem) override;
    std::string RecordTry(Ipv4 target, Ipv4 adapter, unsigned interfaceIndex,
                          const MacAddress& mac) override;
    void ForgetTry(Ipv4 target) override;
    std::vector<Ipv4> InterruptedRunTargets(std::vector<DroppedRecord>& dropped) override;
    void ForgetInterruptedRuns(Ipv4 target) override;
    LockResult LockAddress(Ipv4 target, AddressLock& lock, std::string& problem) override;

private:
    void Record(const std::string& call);
    ToolRun Result(const std::string& call, bool starts) const;

    // A lock of each fake's own: copying or assigning a fake (a fixture made afresh) takes the
    // script and the record, never the lock.
    struct OwnMutex {
        OwnMutex() = default;
        OwnMutex(const OwnMutex&) {}
        OwnMutex& operator=(const OwnMutex&) { return *this; }
        std::mutex mutex;
    };
    mutable OwnMutex m_lock; // guards the script's queues and the record
};
