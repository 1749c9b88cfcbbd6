#include "assign/run_journal.h"

#include "net/address_text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace {

constexpr std::string_view kFirstLine = "quillon run record 1";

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
    text += "\ntarget " + record.target;
    text += "\nadapter " + record.adapter;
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
    if (fields.size() != 5 || !fields.contains("pid") || !fields.contains("started") ||
        !fields.contains("network") || !fields.contains("target") || !fields.contains("adapter")) {
        return std::nullopt;
    }
    const auto pid = ParseDecimal<std::int64_t>(fields["pid"]);
    const auto started = ParseDecimal<std::uint64_t>(fields["started"]);
    if (!pid || *pid <= 0 || !started || !ParseIpv4(fields["target"]) ||
        !ParseIpv4(fields["adapter"])) {
        return std::nullopt;
    }
    return RunRecord{std::string(fields["target"]),
                     std::string(fields["adapter"]),
                     {*pid, *started},
                     std::string(fields["network"])};
}

namespace {

// A record of a process that has ended, made in this process's network stack.
bool LeftByEndedRun(const RunRecord& record, const std::string& network) {
    return record.network == network && !IsProcessRunning(record.process);
}

} // namespace

std::vector<std::string> RunJournal::TargetsLeftByEndedRuns() const {
    const std::string network = CurrentNetworkStack();
    std::vector<std::string> left;
    std::vector<std::string> inUse;
    for (const RunRecord& record : Records()) {
        if (record.network == network) {
            (IsProcessRunning(record.process) ? inUse : left).push_back(record.target);
        }
    }
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    std::erase_if(left, [&](const std::string& target) {
        return std::find(inUse.begin(), inUse.end(), target) != inUse.end();
    });
    return left;
}

void RunJournal::ForgetEndedRunsFor(const std::string& target) const {
    const std::string network = CurrentNetworkStack();
    for (const RunRecord& record : Records()) {
        if (record.target == target && LeftByEndedRun(record, network)) {
            std::string ignored; // a record that stays only makes a later start delete again
            Remove(record.process, record.target, ignored);
        }
    }
}

std::vector<std::string> RunJournal::AdaptersLeftByEndedRunsFor(const std::string& target) const {
    const std::string network = CurrentNetworkStack();
    std::vector<std::string> adapters;
    for (const RunRecord& record : Records()) {
        if (record.target == target && LeftByEndedRun(record, network) &&
            std::find(adapters.begin(), adapters.end(), record.adapter) == adapters.end()) {
            adapters.push_back(record.adapter);
        }
    }
    return adapters;
}
