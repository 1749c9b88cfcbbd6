#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A process as the journal names it: its id and its start time, so that a later process that
// got the same id is not taken for it. `started` is 0 when the platform does not tell.
struct ProcessStamp {
    std::int64_t pid = 0;
    std::uint64_t started = 0;

    bool operator==(const ProcessStamp&) const = default;
};

// What a try is about to add to the computer's tables: the ARP entry and host route for
// `target` through the adapter address `adapter`, by `process`, in the network stack
// `network`.
struct RunRecord {
    std::string target;
    std::string adapter;
    ProcessStamp process;
    std::string network;

    bool operator==(const RunRecord&) const = default;
};

// A record as it is stored, and back. Nothing for text that is not a whole record of this
// program's, with both addresses in dotted-decimal form.
std::string FormatRunRecord(const RunRecord& record);
std::optional<RunRecord> ParseRunRecord(std::string_view text);

// This process, and whether the process a record names still runs. A process that may exist
// (it cannot be asked, or its start time cannot be read) counts as running.
ProcessStamp CurrentProcess();
bool IsProcessRunning(const ProcessStamp& process);

// The network stack this process changes, where the platform has several (network namespaces):
// a record is undone only in the stack its entries were added to. Empty where there is one.
std::string CurrentNetworkStack();

// The journal directory for a privileged process or for a user whose own directory for state
// that goes with the session is `userDirectory` (the runtime directory; on Windows the local
// application data); empty when there is none. `userDirectory` may be null.
std::string JournalDirectoryFor(bool privileged, const char* userDirectory);
// The same for this process.
std::string DefaultJournalDirectory();

// A directory of one record file per try in flight, named by its process and its target: a
// batch has several tries of one process in flight at once, each for another address. Records
// are written atomically and synced, so that after a kill or a power cut the next start finds
// either the whole record or none.
class RunJournal final {
public:
    // Opens `directory`, creating it for this user alone. Nothing, with `error` saying why, when
    // it cannot be made, is not a directory of this user, or others may write to it.
    static std::optional<RunJournal> Open(const std::string& directory, std::string& error);

    const std::string& Directory() const { return m_directory; }

    // Stores `record` as the record of its process's try for its target, replacing the last
    // one of that process for that target.
    bool Write(const RunRecord& record, std::string& error) const;
    // Removes the record of `process` for `target`; one that is not there counts as removed.
    bool Remove(const ProcessStamp& process, const std::string& target, std::string& error) const;
    // Every record that can be read; files that are not records are passed over.
    std::vector<RunRecord> Records() const;

    // The targets that processes no longer running left entries for in this process's network
    // stack, each once, in order. Records of another network stack (another network namespace)
    // name entries this process's tools cannot reach, and are passed over; so are targets that
    // a running process (this one included) is trying right now, whose entries are in use.
    std::vector<std::string> TargetsLeftByEndedRuns() const;
    // Removes the records of processes no longer running for `target`.
    void ForgetEndedRunsFor(const std::string& target) const;

    // The adapter addresses through which processes no longer running added entries for
    // `target` in this process's network stack, each once: where those entries may be.
    std::vector<std::string> AdaptersLeftByEndedRunsFor(const std::string& target) const;

private:
    explicit RunJournal(std::string directory) : m_directory(std::move(directory)) {}

    std::string m_directory;
};
