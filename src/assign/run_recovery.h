#pragma once

#include <functional>
#include <string>

class RunJournal;
class StatusSink;

// The two deletions that undo a try, each true when its tool could be run.
struct TryUndo {
    std::function<bool(const std::string& target)> deleteRoute;
    std::function<bool(const std::string& target)> deleteArpEntry;
};

// Undoes the tries of runs whose process no longer exists (killed, or the computer lost
// power): for each target they left, the host route is deleted, then the ARP entry, and one
// status line says so; then their records go. Records of running processes are left alone, and
// so are records whose deletions could not be run, for the next start to try again, and
// records of another network stack (another network namespace).
void RecoverInterruptedRuns(const RunJournal& journal, const TryUndo& undo, StatusSink& status);
