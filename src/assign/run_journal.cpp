#include "assign/run_journal.h"

#include "assign/mac_address.h"
#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace {

// Records of the first form named the network namespace by its inode number, which the kernel
// hands out again; they are not records of this form, and are dropped as such.
constexpr std::string_view kFirstLine = "quillon run record 2";
constexpr std::size_t kFieldCount = 7;

template <typename Number> std::optional<Number> ParseDecimal(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string FormatRunRecord(const RunRecord& record) {
    std::string text(kFirstLine);
    text += "\npid " + std::to_string(record.process.pid);
    text += "\nstarted " + std::to_string(record.process.started);
    text += "\nnetwork " + record.network;
    text += "\ntarget " + FormatIpv4(record.target);
    text += "\nadapter " + FormatIpv4(record.adapter);
    text += "\nmac " + MacText(record.mac);
    text += "\ninterface " + std::to_string(record.interfaceIndex);
    return text + "\n";
}

std::optional<RunRecord> ParseRunRecord(std::string_view text) {
    if (!text.starts_with(std::string(kFirstLine) + "\n")) {
        return std::nullopt;
    }
    text.remove_prefix(kFirstLine.size() + 1);
    std::map<std::string_view, std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt; // a record always ends with its line end
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos ||
            !fields.emplace(line.substr(0, blank), line.substr(blank + 1)).second) {
            return std::nullopt;
        }
    }
    for (const std::string_view name :
         {"pid", "started", "network", "target", "adapter", "mac", "interface"}) {
        if (!fields.contains(name)) {
            return std::nullopt;
        }
    }
    if (fields.size() != kFieldCount) {
        return std::nullopt;
    }
    const auto pid = ParseDecimal<std::int64_t>(fields["pid"]);
    const auto started = ParseDecimal<std::uint64_t>(fields["started"]);
    const auto interfaceIndex = ParseDecimal<unsigned>(fields["interface"]);
    const std::optional<Ipv4> target = ParseIpv4(fields["target"]);
    const std::optional<Ipv4> adapter = ParseIpv4(fields["adapter"]);
    // Only the form the journal writes, which is the one form of a device's address.
    const std::optional<MacAddress> mac =
        IsValidMac(fields["mac"]) ? ParseMac(fields["mac"]) : std::nullopt;
    if (!pid || *pid <= 0 || !started || !interfaceIndex || !target || !adapter || !mac) {
        return std::nullopt;
    }
    return RunRecord{*target, *adapter,       {*pid, *started}, std::string(fields["network"]),
                     *mac,    *interfaceIndex};
}

std::string RunRecordFileName(std::int64_t pid, Ipv4 target) {
    return "run-" + std::to_string(pid) + "-" + FormatIpv4(target) + ".record";
}

std::optional<RunJournal> RunJournal::OpenForThisProcess(std::string& error) {
    const std::string directory = DefaultJournalDirectory();
    std::string firstError;
    if (!directory.empty()) {
        if (std::optional<RunJournal> journal = Open(directory, firstError)) {
            return journal;
        }
    }
    const std::string fallback = FallbackJournalDirectory();
    if (fallback.empty() || fallback == directory) {
        error = directory.empty() ? "no directory to keep it in" : firstError;
        return std::nullopt;
    }
    std::optional<RunJournal> journal = Open(fallback, error);
    if (!journal && !firstError.empty()) {
        error = firstError + "; " + error;
    }
    return journal;
}

namespace {

// A record of a process that has ended, made in this process's network stack.
bool LeftByEndedRun(const RunRecord& record, const std::optional<std::string>& network) {
    return network && record.network == *network && !IsProcessRunning(record.process);
}

} // namespace

JournalReview RunJournal::Review(
    const std::function<std::optional<LeftInTables>(const RunRecord&)>& leftIn) const {
    JournalReview review;
    std::vector<std::string> junk;
    const std::vector<RunRecord> records = Records(&junk);
    for (const std::string& name : junk) {
        if (std::string ignored; RemoveFile(name, ignored)) {
            review.dropped.push_back({DroppedRecord::Reason::NotARecord, name});
        }
    }
    const std::optional<std::string> network = CurrentNetworkStack();
    const std::string boot = CurrentBoot();
    const auto here = [&](const RunRecord& record) {
        return network && record.network == *network;
    };
    // What a running process is trying is in use: the tables hold its try, not the ended one's.
    std::vector<Ipv4> inUse;
    for (const RunRecord& record : records) {
        if (here(record) && IsProcessRunning(record.process)) {
            inUse.push_back(record.target);
        }
    }
    const auto used = [&](Ipv4 target) {
        return std::find(inUse.begin(), inUse.end(), target) != inUse.end();
    };
    for (const RunRecord& record : records) {
        DroppedRecord::Reason drop{};
        if (BootOf(record.network) != boot) {
            // Whatever it added went with the restart.
            drop = DroppedRecord::Reason::EarlierBoot;
        } else if (!here(record) || used(record.target)) {
            continue; // another network namespace's, for the runs there, or one in use
        } else if (const std::optional<LeftInTables> left = leftIn(record); !left) {
            continue; // the tables cannot be read now: a later start judges it
        } else if (left->entry || left->route) {
            review.targets.push_back(record.target);
            continue;
        } else {
            drop = DroppedRecord::Reason::NothingLeft;
        }
        if (std::string ignored; Remove(record.process, record.target, ignored)) {
            review.dropped.push_back({drop, FormatIpv4(record.target)});
        }
    }
    std::sort(review.targets.begin(), review.targets.end());
    review.targets.erase(std::unique(review.targets.begin(), review.targets.end()),
                         review.targets.end());
    return review;
}

void RunJournal::ForgetEndedRunsFor(Ipv4 target) const {
    const std::optional<std::string> network = CurrentNetworkStack();
    for (const RunRecord& record : Records()) {
        if (record.target == target && LeftByEndedRun(record, network)) {
            std::string ignored; // a record that stays only makes a later start look again
            Remove(record.process, record.target, ignored);
        }
    }
}

OwnEntries RunJournal::LeftByEndedRunsFor(Ipv4 target) const {
    const std::optional<std::string> network = CurrentNetworkStack();
    OwnEntries left;
    bool any = false;
    bool macsAgree = true;
    for (const RunRecord& record : Records()) {
        if (record.target != target || !LeftByEndedRun(record, network)) {
            continue;
        }
        if (std::find(left.adapters.begin(), left.adapters.end(), record.adapter) ==
            left.adapters.end()) {
            left.adapters.push_back(record.adapter);
        }
        macsAgree = macsAgree && (!any || record.mac == left.mac);
        left.mac = record.mac;
        any = true;
    }
    // Runs that bound the address to different devices: any MAC may be one of theirs.
    if (!macsAgree) {
        left.mac.reset();
    }
    return left;
}
