#include "assign/run_recovery.h"

#include "assign/run_journal.h"
#include "base/status_sink.h"

#include <map>
#include <vector>

void RecoverInterruptedRuns(const RunJournal& journal, const TryUndo& undo, StatusSink& status) {
    // Several runs may have died with the same target: it is cleaned once.
    std::map<std::string, std::vector<ProcessStamp>> leftByTarget;
    const std::string network = CurrentNetworkStack();
    for (const RunRecord& record : journal.Records()) {
        // Entries added in another network stack are beyond this process's tools.
        if (record.network == network && !IsProcessRunning(record.process)) {
            leftByTarget[record.target].push_back(record.process);
        }
    }
    for (const auto& [target, processes] : leftByTarget) {
        // The same order as a try's own clean-up: the route first, then the ARP entry.
        const bool routeDeleted = undo.deleteRoute(target);
        const bool arpDeleted = undo.deleteArpEntry(target);
        if (!routeDeleted || !arpDeleted) {
            continue;
        }
        status.AddStatus(
            "Removed the ARP entry and route left for " + target + " by an interrupted run", false);
        for (const ProcessStamp& process : processes) {
            std::string ignored; // a record that stays only makes a later start delete again
            journal.Remove(process, ignored);
        }
    }
}
