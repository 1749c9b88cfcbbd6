/*
 * Answers a run's questions about the computer from the fake's public fields, and keeps the calls
 * as lines of text that a test can compare with an expected sequence. A method that records writes
 * its line before it works out the answer, so a scripted failure still leaves its line. Reading
 * routes, opening the journal, listing interrupted runs and taking a lock leave none. Scripted
 * series are used up as they are sent, under the mutex that also guards the record.
 */
#include "fake_system_services.h"

#include "base/status_sink.h"

#include <algorithm>
#include <utility>

namespace {

// The delete forms must not be handed a hardware address or an adapter.
std::string Absent(const MacAddress& mac) {
    // An unexpected value is appended to the recorded line, so a test that expects the plain
    // delete line fails and shows the value.
    return mac == MacAddress{} ? "" : " <unexpected " + MacText(mac) + ">";
}

std::string Absent(Ipv4 adapter) {
    return adapter == 0 ? "" : " <unexpected " + FormatIpv4(adapter) + ">";
}

} // namespace

InterfaceDescription UsableAdapter(const std::string& name, const std::string& address,
                                   int prefixLength) {
    // Carrier and link kind come from Unaddressed. The index keeps its default, and text that does
    // not parse gives address 0.
    InterfaceDescription adapter = Unaddressed(name);
    adapter.hasAddress = true;
    adapter.address = ParseIpv4(address).value_or(0);
    adapter.prefixLength = prefixLength;
    return adapter;
}

InterfaceDescription IdleTunnel(const std::string& name, const std::string& address) {
    InterfaceDescription tunnel = UsableAdapter(name, address);
    tunnel.kind = LinkKind::Tunnel;
    tunnel.running = tunnel.lowerLayerUp = false;
    tunnel.noArp = tunnel.pointToPoint = true;
    return tunnel;
}

InterfaceDescription Unaddressed(const std::string& name) {
    InterfaceDescription port;
    port.name = name;
    port.kind = LinkKind::Ethernet;
    port.up = port.running = port.lowerLayerUp = true;
    return port;
}

void FakeSystemServices::Record(const std::string& call) {
    // The mutex is not recursive: call this before taking it, never while holding it.
    const std::lock_guard lock(m_lock.mutex);
    calls.push_back(call);
}

bool FakeSystemServices::DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) {
    Record("discover");
    if (!hostNameKnown) {
        // Leaves the caller's list as it was, unlike ReadNeighbours, which empties it before it
        // fails.
        return false;
    }
    found.clear();
    for (const std::string& address : addresses) {
        found.push_back(UsableAdapter("eth" + std::to_string(found.size()), address));
        if (numberedInterfaces) {
            // The name was made before the push and the number after it, so the first adapter is
            // eth0 with index 1. The entries of otherInterfaces keep their own index.
            found.back().index = static_cast<unsigned>(found.size());
        }
    }
    found.insert(found.end(), otherInterfaces.begin(), otherInterfaces.end());
    return true;
}

bool FakeSystemServices::LocateTools(StatusSink& status, std::string& dir) {
    Record("locate");
    for (const std::string& line : missingToolLines) {
        status.AddStatus(line, false);
    }
    // Set even when tools are missing; only the return value tells the caller that the search
    // failed.
    dir = toolDir;
    return missingToolLines.empty();
}

EchoSeries FakeSystemServices::PingHost(Ipv4 address, int count, SeriesEnd end) {
    const std::string host = FormatIpv4(address);
    Record("ping " + host + " x" + std::to_string(count) +
           (end == SeriesEnd::AtFirstAnswer ? " until answered" : ""));
    // Called without the mutex, so the callback may use the fake's recording methods. It runs
    // before the queues are read, so what it scripts can already decide this series.
    if (onPing) {
        onPing();
    }
    const std::lock_guard lock(m_lock.mutex);
    if (!series.empty()) {
        // Given back as scripted: neither the count nor the end asked for changes it.
        const EchoSeries scripted = series.front();
        series.pop_front();
        return scripted;
    }
    const auto forHost = probesFor.find(host);
    // A host listed in probesFor never falls back to the shared queue: once its own is empty, it
    // gets NoAnswer even if probes still holds results.
    std::deque<ProbeResult>& queue = forHost != probesFor.end() ? forHost->second : probes;
    if (queue.empty()) {
        return {ProbeResult::NoAnswer, 0};
    }
    const ProbeResult result = queue.front();
    queue.pop_front();
    const bool answered = result == ProbeResult::Answered;
    // An answered series of 4 reports 4 answers, or 1 when it ends at the first; any other result
    // reports 0.
    return {result, answered ? (end == SeriesEnd::AtFirstAnswer ? 1 : count) : 0};
}

bool FakeSystemServices::ReadNeighbours(Ipv4 address, std::vector<NeighbourEntry>& found) {
    Record("neighbours " + FormatIpv4(address));
    found.clear();
    if (!neighboursReadable) {
        return false;
    }
    if (neighbours) {
        found = neighbours(address);
    }
    return true;
}

bool FakeSystemServices::ReadRoutes(std::vector<RouteEntry>& found) {
    const std::lock_guard lock(m_lock.mutex);
    found = routesReadable ? routes : std::vector<RouteEntry>{};
    return routesReadable;
}

NeighbourEntry Answered(const std::string& address, const std::string& mac, unsigned interfaceIndex,
                        std::chrono::milliseconds sinceConfirmed, NeighbourState state) {
    NeighbourEntry entry;
    entry.address = ParseIpv4(address).value_or(0);
    entry.interfaceIndex = interfaceIndex;
    entry.state = state;
    entry.linkAddress = ParseMac(mac);
    entry.sinceConfirmed = sinceConfirmed;
    return entry;
}

std::vector<std::string> FakeSystemServices::WhatWillNotWork() {
    Record("not working");
    return notWorking;
}

ToolRun FakeSystemServices::Result(const std::string& call, bool starts) const {
    // A tool that cannot start outranks the toolRun script, which is then not asked, though the
    // call is already recorded.
    if (!starts) {
        return {false, "Permission denied"};
    }
    return toolRun ? toolRun(call) : ToolRun{true, {}};
}

ToolRun FakeSystemServices::RunArp(const MacAddress& mac, Ipv4 ip, Ipv4 adapter, bool add) {
    // This line is both what the test reads in the record and what toolRun is given to choose a
    // result by.
    const std::string call =
        add ? "arp -s " + FormatIpv4(ip) + " " + MacText(mac) + " " + FormatIpv4(adapter)
            : "arp -d " + FormatIpv4(ip) + Absent(mac) + Absent(adapter);
    Record(call);
    return Result(call, arpToolRuns);
}

ToolRun FakeSystemServices::RunRoute(Ipv4 ip, Ipv4 adapter, bool add) {
    const std::string call = add ? "route add " + FormatIpv4(ip) + " " + FormatIpv4(adapter)
                                 : "route delete " + FormatIpv4(ip) + Absent(adapter);
    Record(call);
    return Result(call, routeToolRuns);
}

std::vector<Ipv4> FakeSystemServices::InterruptedRunTargets(std::vector<DroppedRecord>& dropped) {
    const std::lock_guard lock(m_lock.mutex);
    // Handing the drops over empties the list, so a second call reports none. The interrupted runs
    // stay until ForgetInterruptedRuns removes them.
    dropped = std::exchange(droppedRecords, {});
    std::vector<Ipv4> targets;
    for (const std::string& target : interruptedRuns) {
        targets.push_back(ParseIpv4(target).value_or(0));
    }
    return targets;
}

LockResult FakeSystemServices::LockAddress(Ipv4 address, AddressLock& lock, std::string& problem) {
    const std::string target = FormatIpv4(address);
    {
        const std::lock_guard guard(m_lock.mutex);
        // The checks go in order: an address held elsewhere wins over lockProblem, and lockProblem
        // over an outsider's lock.
        if (heldElsewhere.contains(target)) {
            return LockResult::HeldElsewhere;
        }
        if (!lockProblem.empty()) {
            problem = lockProblem;
            return LockResult::Failed;
        }
        if (const auto outsider = heldByOutsider.find(target); outsider != heldByOutsider.end()) {
            problem = outsider->second;
            // The outsider's lock is passed over only if this process's own lock can be had;
            // otherwise another run here has the address, and the answer is HeldElsewhere. The
            // outsider's name is in problem either way.
            return AddressLock::TakeInProcess(address, lock) == LockResult::Taken
                       ? LockResult::Ignored
                       : LockResult::HeldElsewhere;
        }
    }
    // This process's own lock, so that the runs of a batch keep apart as they do on a computer,
    // and tests running side by side do not.
    return AddressLock::TakeInProcess(address, lock);
}

bool FakeSystemServices::OpenJournal(std::string& problem) {
    problem = journalProblem;
    return journalProblem.empty();
}

std::string FakeSystemServices::RecordTry(Ipv4 target, Ipv4 adapter, unsigned interfaceIndex,
                                          const MacAddress& /*mac*/) {
    Record("journal try " + FormatIpv4(target) + " " + FormatIpv4(adapter));
    // Taken a second time, after Record has released it. With several threads, the order of
    // triedInterfaces can therefore differ from that of the journal lines.
    const std::lock_guard lock(m_lock.mutex);
    triedInterfaces.push_back(interfaceIndex);
    // Empty text means the try was recorded. The line and the interface are kept even when a
    // problem is returned.
    return recordProblem;
}

void FakeSystemServices::ForgetTry(Ipv4 target) {
    Record("journal done " + FormatIpv4(target));
}

void FakeSystemServices::ForgetInterruptedRuns(Ipv4 target) {
    Record("journal forget " + FormatIpv4(target));
    const std::lock_guard lock(m_lock.mutex);
    // Compares text, so a scripted address must be spelled as FormatIpv4 writes it to be removed;
    // duplicates go together.
    std::erase(interruptedRuns, FormatIpv4(target));
}
