/*
 * Keeps the record of each batch device and turns it into text for people, JSON for scripts and an
 * exit status. Progress events fill a state's lines, warnings, phase and adapter while the device
 * runs; the formatting functions only read that state. The outcome, the confirmation and the two
 * times are not set here, so whoever runs the device must fill them in before its final line or
 * JSON is made. Text and JSON share the same tests for set and unconfirmed devices, which keeps
 * their counts in agreement.
 */
#include "app/batch_report.h"

#include "app/cli_run.h"
#include "app/json_text.h"
#include "assign/status_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// MAC and address in columns, so that the lines of a batch read as a table.
std::string DeviceColumns(const BatchDevice& device) {
    // A 17-character MAC and a 15-character address with their gaps take 36 characters, well
    // within the buffer; snprintf would cut anything longer.
    char columns[64];
    std::snprintf(columns, sizeof columns, "%-17s  %-15s  ", device.mac.c_str(),
                  device.ipText.c_str());
    return columns;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

bool IsSet(const BatchDeviceState& state) {
    return state.outcome == BatchOutcome::Complete || state.outcome == BatchOutcome::AlreadySet;
}

// Set, but the device did not answer at the address on its own afterwards.
bool IsUnconfirmed(const BatchDeviceState& state) {
    // An empty optional does not equal false, so a device that could not be checked is not counted
    // as unconfirmed.
    return state.outcome == BatchOutcome::Complete && state.confirmed == false;
}

} // namespace

void BatchDeviceState::NoteProgress(const ProgressEvent& event) {
    StatusText text = FormatProgress(event);
    // An alert's box would only repeat its line, and the outcome says it again; any other box
    // of the run, such as a tool that cannot be run, is a warning of the device.
    std::move(text.lines.begin(), text.lines.end(), std::back_inserter(lines));
    if (!text.box.empty()) {
        warnings.push_back(std::move(text.box));
    }
    // Other kinds of event leave phase and adapter as they were. The adapter therefore still names
    // the last one tried when the run ends, which the outcome's text relies on.
    if (event.kind == ProgressKind::Checking) {
        phase = BatchPhase::Checking;
    } else if (event.kind == ProgressKind::TryingAdapter) {
        phase = BatchPhase::Trying;
        adapter = FormatIpv4(event.adapter);
    }
}

double BatchDeviceState::Seconds(BatchClock::time_point now) const {
    // A device can be done without ever having started; its default start time would otherwise
    // make the difference count from the clock's epoch.
    if (phase == BatchPhase::Waiting || started == BatchClock::time_point{}) {
        return 0.0;
    }
    const BatchClock::time_point end = phase == BatchPhase::Done ? finished : now;
    return std::chrono::duration<double>(end - started).count();
}

std::string_view OutcomeKey(BatchOutcome outcome) {
    switch (outcome) {
    case BatchOutcome::Complete:
        return "complete";
    case BatchOutcome::AlreadySet:
        return "already_set";
    case BatchOutcome::Failed:
        return "failed";
    case BatchOutcome::AddressInUse:
        return "address_in_use";
    case BatchOutcome::EchoesUnavailable:
        return "echoes_unavailable";
    case BatchOutcome::ToolsUnavailable:
        return "tools_unavailable";
    case BatchOutcome::AnotherRun:
        return "another_run";
    case BatchOutcome::NotStarted:
        return "not_started";
    case BatchOutcome::NotRun:
        // Leaves the switch so that the return below also covers a value outside the enumeration.
        break;
    }
    return "not_run";
}

std::string OutcomeText(const BatchDeviceState& state) {
    switch (state.outcome) {
    case BatchOutcome::Complete:
        return "complete through " + state.adapter +
               (state.confirmed == false ? " (not confirmed)" : "");
    case BatchOutcome::AlreadySet:
        return "already set";
    case BatchOutcome::Failed:
        // The adapter is filled in by the first TryingAdapter event, so an empty one means that no
        // try was noted.
        return state.adapter.empty() ? "failed: no adapter to try" : "failed: no answer";
    case BatchOutcome::AddressInUse:
        return "failed: address already in use";
    case BatchOutcome::EchoesUnavailable:
        return "failed: echoes unavailable";
    case BatchOutcome::ToolsUnavailable:
        return "failed: the ARP or route tool could not be run";
    case BatchOutcome::AnotherRun:
        return "failed: another run is setting the address";
    case BatchOutcome::NotStarted:
        // The run said why in a box.
        return "failed: " + (state.warnings.empty() ? "not started" : state.warnings.front());
    case BatchOutcome::NotRun:
        break;
    }
    return "not run: interrupted";
}

std::string FinalLine(const BatchDeviceState& state) {
    std::string line = DeviceColumns(state.device) + OutcomeText(state);
    // A device that was not run shows no time, even if it was interrupted after its start.
    if (state.outcome != BatchOutcome::NotRun) {
        line += "  " + SecondsText(state.Seconds(state.finished));
    }
    return line;
}

std::string LiveLine(const BatchDeviceState& state, BatchClock::time_point now) {
    switch (state.phase) {
    case BatchPhase::Waiting:
        return DeviceColumns(state.device) + "waiting";
    case BatchPhase::Checking:
        return DeviceColumns(state.device) + "checking  " + SecondsText(state.Seconds(now));
    case BatchPhase::Trying:
        return DeviceColumns(state.device) + "trying adapter " + state.adapter + "  " +
               SecondsText(state.Seconds(now));
    // A finished device reads the same here as in the final list, and its time no longer depends
    // on `now`.
    case BatchPhase::Done:
        break;
    }
    return FinalLine(state);
}

std::vector<std::string> SummaryLines(const std::vector<BatchDeviceState>& states) {
    const auto set = std::count_if(states.begin(), states.end(), IsSet);
    const auto notRun = std::count_if(states.begin(), states.end(), [](const auto& state) {
        return state.outcome == BatchOutcome::NotRun;
    });
    // Failed is whatever is neither set nor not run, so the three add up to the total: of 20
    // devices with 17 set and 1 not run, 2 failed.
    const auto failed = static_cast<long>(states.size()) - set - notRun;
    std::string summary = std::to_string(set) + " of " + std::to_string(states.size()) + " set, " +
                          std::to_string(failed) + " failed";
    if (notRun > 0) {
        summary += ", " + std::to_string(notRun) + " not run";
    }
    // Unconfirmed devices are already among those set, so this number overlaps the first one and
    // must not be added to the total.
    if (const auto unconfirmed = std::count_if(states.begin(), states.end(), IsUnconfirmed);
        unconfirmed > 0) {
        summary += ", " + std::to_string(unconfirmed) + " unconfirmed";
    }
    std::vector<std::string> lines{summary};
    for (const BatchDeviceState& state : states) {
        if (!IsSet(state)) {
            lines.push_back("  " + DeviceColumns(state.device) + OutcomeText(state));
        }
    }
    return lines;
}

std::string DeviceJson(const BatchDeviceState& state) {
    JsonObject object;
    object.Add("type", "device").Add("line", state.device.line);
    object.Add("mac", state.device.mac).Add("ip", state.device.ipText);
    // The state may still hold the adapter of a failed try; only a completed run names it here,
    // and the others write null so that the key is present in every object.
    if (state.outcome == BatchOutcome::Complete) {
        object.Add("adapter", state.adapter);
    } else {
        object.AddNull("adapter");
    }
    object.Add("outcome", OutcomeKey(state.outcome));
    if (state.confirmed) {
        object.Add("confirmed", *state.confirmed);
    } else {
        object.AddNull("confirmed");
    }
    object.AddFixed("seconds", state.Seconds(state.finished), 3);
    object.Add("status", state.lines).Add("warnings", state.warnings);
    return object.Text();
}

std::string SummaryJson(const std::vector<BatchDeviceState>& states, double seconds,
                        int exitStatus) {
    const auto count = [&](auto predicate) {
        return static_cast<long long>(std::count_if(states.begin(), states.end(), predicate));
    };
    const long long set = count(IsSet);
    const long long notRun =
        count([](const auto& state) { return state.outcome == BatchOutcome::NotRun; });
    JsonObject object;
    object.Add("type", "summary").Add("devices", static_cast<long long>(states.size()));
    object.Add("set", set).Add("failed", static_cast<long long>(states.size()) - set - notRun);
    object.Add("not_run", notRun)
        .Add("unconfirmed", count(IsUnconfirmed))
        .AddFixed("seconds", seconds, 3)
        .Add("exit_status", exitStatus);
    return object.Text();
}

int BatchExitStatus(const std::vector<BatchDeviceState>& states) {
    // A device that was not run counts against the batch just as a failed one does, while an
    // unconfirmed one still counts as set. With no devices at all, all_of is true and the status
    // is kCliAssigned.
    return std::all_of(states.begin(), states.end(), IsSet) ? kCliAssigned : kCliNotAssigned;
}
