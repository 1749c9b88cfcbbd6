/*
 * Wraps the arp and route tools with a look at the system's tables before and after they run, and
 * remembers what this process added. DeleteArpEntry and DeleteHostRoute each describe their table
 * in a Deletion and share Delete, which asks ForeignRow whether the tool may run and OwnRowLeft
 * whether it worked. AddArpEntry makes the first of these checks only. Without tables, the tool's
 * own result is passed on. AddedEntries supplies the OwnEntries that deletions are judged by,
 * under a mutex because several threads use it.
 */
#include "tools/checked_deletes.h"

#include "base/shown_text.h"
#include "net/quillon_mark.h"
#include "tools/tool_runner.h"

#include <algorithm>

namespace {

bool Holds(std::span<const unsigned> interfaces, unsigned index) {
    return std::find(interfaces.begin(), interfaces.end(), index) != interfaces.end();
}

// With a known `ownMac`, a row without a MAC compares unequal and so is not own.
bool IsOwn(const TableRow& row, std::span<const unsigned> ownInterfaces,
           const std::optional<MacAddress>& ownMac) {
    return Holds(ownInterfaces, row.interfaceIndex) && (!ownMac || row.mac == ownMac);
}

// Which table a deletion works on, and how its tool and its leftovers are named.
struct Deletion {
    bool arp = true;
    std::function<ToolRun()> runTool;
    const char* leftover; // what is still there when the deletion did not take, before the address
};

ToolRun Delete(const Deletion& deletion, ToolRunner& runner, Ipv4 address, const OwnEntries& own,
               const std::optional<DeletionTables>& tables) {
    if (!tables) {
        return deletion.runTool();
    }
    const auto& read = deletion.arp ? tables->arp : tables->routes;
    const std::vector<unsigned> ownInterfaces = tables->interfacesOf(own.adapters);
    // Route rows carry no MAC, so a known one must be dropped here, or IsOwn would take each route
    // for someone else's.
    const std::optional<MacAddress> ownMac = deletion.arp ? own.mac : std::nullopt;
    std::vector<TableRow> rows;
    // If this read fails the tool runs all the same; there is then nothing to judge by.
    if (read(address, rows)) {
        // The tool would take everything for the address, someone else's too.
        if (const TableRow* foreign = ForeignRow(rows, ownInterfaces, ownMac)) {
            // Started is true although the tool did not run, so that the caller does not report a
            // tool that could not be started.
            if (!deletion.arp) {
                return ToolRun{true}; // as this project's route tool, which says nothing of it
            }
            return ToolRun{true,
                           {},
                           ShownText(StaticEntryNotOurs(
                                         address, tables->interfaceName(foreign->interfaceIndex)) +
                                         "; it stays",
                                     kShownToolLineLimit)};
        }
    }
    ToolRun run = deletion.runTool();
    // The second read reuses `rows`; the judgement below needs the state after the tool ran, not
    // the one that ForeignRow saw.
    if (!run.started || !read(address, rows)) {
        return run; // nothing ran, or the tool's word is all there is
    }
    // From here the table decides, so a notice drawn from the tool's exit status no longer counts.
    run.notice.clear();
    if (!OwnRowLeft(rows, ownInterfaces, ownMac)) {
        run.problem.clear(); // nothing of Quillon's is left, whatever the tool said
    } else if (run.problem.empty() || runner.m_exitStatus == 0) {
        // Reached with a row still there. A tool that reported a failure keeps its own words; one
        // that claimed success gets this line instead.
        run.problem = deletion.leftover + FormatIpv4(address) + " is still there";
    }
    return run;
}

} // namespace

// The result points into `rows`, so it holds only while the caller leaves them unchanged.
const TableRow* ForeignRow(std::span<const TableRow> rows, std::span<const unsigned> ownInterfaces,
                           const std::optional<MacAddress>& ownMac) {
    for (const TableRow& row : rows) {
        if (row.isStatic && !IsOwn(row, ownInterfaces, ownMac)) {
            return &row;
        }
    }
    return nullptr;
}

bool OwnRowLeft(std::span<const TableRow> rows, std::span<const unsigned> ownInterfaces,
                const std::optional<MacAddress>& ownMac) {
    return std::any_of(rows.begin(), rows.end(), [&](const TableRow& row) {
        return row.isStatic && IsOwn(row, ownInterfaces, ownMac);
    });
}

ToolRun DeleteArpEntry(ToolRunner& runner, const std::string& toolDir, Ipv4 ip,
                       const OwnEntries& own, const std::optional<DeletionTables>& tables) {
    // The lambda refers to this function's parameters, which is sound because Delete calls it
    // before returning. The empty MAC and the 0 are placeholders that RunArp ignores when
    // deleting.
    const Deletion deletion{true, [&] { return RunArp(runner, toolDir, {}, ip, 0, false); },
                            "the static entry for "};
    return Delete(deletion, runner, ip, own, tables);
}

ToolRun DeleteHostRoute(ToolRunner& runner, const std::string& toolDir, Ipv4 ip,
                        const OwnEntries& own, const std::optional<DeletionTables>& tables) {
    const Deletion deletion{false, [&] { return RunRoute(runner, toolDir, ip, 0, false); },
                            "the host route to "};
    return Delete(deletion, runner, ip, own, tables);
}

ToolRun AddArpEntry(ToolRunner& runner, const std::string& toolDir, const MacAddress& mac, Ipv4 ip,
                    Ipv4 adapter, const std::optional<DeletionTables>& tables) {
    std::vector<TableRow> rows;
    if (tables && tables->arp(ip, rows)) {
        const Ipv4 adapters[] = {adapter};
        // An entry with this same MAC on this adapter's interface is not foreign, so adding it
        // again goes through to the tool. If no interface holds `adapter`, the list is empty and
        // any static row refuses the addition.
        if (const TableRow* foreign = ForeignRow(rows, tables->interfacesOf(adapters), mac)) {
            return ToolRun{true, ShownText("The ARP entry addition was refused: " +
                                               StaticEntryNotOurs(ip, tables->interfaceName(
                                                                          foreign->interfaceIndex)),
                                           kShownToolLineLimit)};
        }
    }
    return RunArp(runner, toolDir, mac, ip, adapter, true);
}

void AddedEntries::Adding(Ipv4 ip, const std::optional<MacAddress>& mac, Ipv4 adapter) {
    const std::lock_guard lock(m_mutex);
    OwnEntries& own = m_added[ip];
    // A host route comes without a MAC and must not wipe the one noted for the ARP entry of the
    // same address.
    if (mac) {
        own.mac = mac;
    }
    // The ARP entry and the route usually share an adapter, which is listed once.
    if (std::find(own.adapters.begin(), own.adapters.end(), adapter) == own.adapters.end()) {
        own.adapters.push_back(adapter);
    }
}

OwnEntries AddedEntries::For(Ipv4 ip) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_added.find(ip);
    // A copy is returned, so the caller can use it after the lock is gone. The empty one has no
    // adapters, so nothing counts as Quillon's.
    return found != m_added.end() ? found->second : OwnEntries{};
}

void AddedEntries::Deleted(Ipv4 ip) {
    const std::lock_guard lock(m_mutex);
    m_added.erase(ip);
}
