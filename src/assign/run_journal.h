#pragma once

#include "net/address_text.h"
#include "tools/checked_deletes.h"

#include <cstdint>
#include <functional>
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

// What a try is about to add to the computer's tables: the ARP entry `target` -> `mac` on the
// interface `interfaceIndex` and the host route for `target` through it (the interface holding
// the adapter address `adapter`), by `process`, in the network stack `network`.
struct RunRecord {
    Ipv4 target = 0;
    Ipv4 adapter = 0;
    ProcessStamp process;
    std::string network;
    MacAddress mac{};
    unsigned interfaceIndex = 0; // the system's number of the interface; 0 when not known

    bool operator==(const RunRecord&) const = default;
};

// A record as it is stored, and back: the journal's only text. Nothing for text that is not a
// whole record of this program's, with both addresses in dotted-decimal form and the MAC in
// upper-case groups joined by "-".
std::string FormatRunRecord(const RunRecord& record);
std::optional<RunRecord> ParseRunRecord(std::string_view text);
// The name of the file that holds the record of process `pid`'s try for `target`: one file per
// try in flight, since a process tries several targets at once in a batch.
std::string RunRecordFileName(std::int64_t pid, Ipv4 target);

// This process, and whether the process a record names still runs. A process that may exist
// (it cannot be asked, or its start time cannot be read) counts as running.
ProcessStamp CurrentProcess();
bool IsProcessRunning(const ProcessStamp& process);

// The network stack this process changes, where the platform has several (network namespaces):
// a record is undone only in the stack its entries were added to. The name is one the system
// never gives again while it runs (on Linux the namespace's cookie), after the boot it belongs
// to (`BootOf` gives it back), so that no later stack, not even after a restart, is taken for
// it. Empty where there is one stack; nothing when the system cannot name it.
std::optional<std::string> CurrentNetworkStack();
// The boot a network stack's name belongs to; empty where the platform has one stack.
std::string_view BootOf(std::string_view network);
// The name of this boot of the computer; empty where the platform has one stack.
std::string CurrentBoot();

// The journal directory for a privileged process or for a user whose own directory for state
// that goes with the session is `userDirectory` (the runtime directory; on Windows the local
// application data); empty when there is none. `userDirectory` may be null.
std::string JournalDirectoryFor(bool privileged, const char* userDirectory);
// The same for this process.
std::string DefaultJournalDirectory();
// Where a user without a runtime directory (a cron job, a shell from su) keeps the journal: a
// directory of their own under their home, which outlives the boot, so records of an earlier
// boot are passed over there. Empty where the platform needs none.
std::string FallbackJournalDirectory();
// The same for a user whose home is `home`, making the directories above it that are missing.
std::string FallbackJournalDirectoryUnder(const std::string& home);

// What of a record's try is still in the tables.
struct LeftInTables {
    bool entry = false; // the marked static entry target -> mac on the recorded interface
    bool route = false; // the marked host route to target through the recorded interface

    bool operator==(const LeftInTables&) const = default;
};

// A record dropped as one that can never apply, and why.
struct DroppedRecord {
    enum class Reason {
        NotARecord,  // `name`: the file, which holds no record of this program's
        EarlierBoot, // `name`: the target; made before the computer last started
        NothingLeft, // `name`: the target; no entry or route of it is in the tables
    };
    Reason reason = Reason::NotARecord;
    std::string name;

    bool operator==(const DroppedRecord&) const = default;
};

// What a look at the journal found.
struct JournalReview {
    // The targets that processes no longer running left entries for in this network stack,
    // each once, in order; none that a running process is trying right now.
    std::vector<Ipv4> targets;
    // Each record dropped because it can never be applied: not a record, made in an earlier
    // boot, or naming entries that are no longer in the tables.
    std::vector<DroppedRecord> dropped;
};

// A directory of one record file per try in flight, named by its process and its target: a
// batch has several tries of one process in flight at once, each for another address. Records
// are written atomically and synced, so that after a kill or a power cut the next start finds
// either the whole record or none.
class RunJournal final {
public:
    // Opens `directory`, creating it for this user alone. Nothing, with `error` saying why, when
    // it cannot be made, is not a directory of this user, or others may write to it.
    static std::optional<RunJournal> Open(const std::string& directory, std::string& error);
    // Opens this process's journal: in DefaultJournalDirectory, or where that is missing or
    // cannot be used (no runtime directory, another user's), in FallbackJournalDirectory.
    static std::optional<RunJournal> OpenForThisProcess(std::string& error);

    const std::string& Directory() const { return m_directory; }

    // Stores `record` as the record of its process's try for its target, replacing the last
    // one of that process for that target.
    bool Write(const RunRecord& record, std::string& error) const;
    // Removes the record of `process` for `target`; one that is not there counts as removed.
    bool Remove(const ProcessStamp& process, Ipv4 target, std::string& error) const;
    // Every record that can be read; files that are not records are passed over, and their
    // names put in `junk` when it is given.
    std::vector<RunRecord> Records(std::vector<std::string>* junk = nullptr) const;
    // Removes the file `name` of this journal (one Records named junk).
    bool RemoveFile(const std::string& name, std::string& error) const;

    // Which ended runs left entries still to remove (judged by `leftIn`, FindLeftInTables on
    // the computer), and drops what can never apply, naming each. Records of another network
    // stack of this boot are left to the runs there.
    JournalReview
    Review(const std::function<std::optional<LeftInTables>(const RunRecord&)>& leftIn) const;

    // Removes the records of processes no longer running for `target`.
    void ForgetEndedRunsFor(Ipv4 target) const;

    // What processes no longer running added for `target` in this process's network stack:
    // the adapter addresses they went through, each once (where those entries may be), and the
    // MAC they bound the ARP entry to when all of them name the same one.
    OwnEntries LeftByEndedRunsFor(Ipv4 target) const;

private:
    explicit RunJournal(std::string directory) : m_directory(std::move(directory)) {}

    std::string m_directory;
};
