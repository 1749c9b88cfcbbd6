/*
 * Records what the run of each device reports and turns the records into text lines, JSON objects
 * and an exit status. NoteProgress fills a state step by step; phase Done, the outcome and the
 * times are set from outside it, and the formatting functions only read. WasSet and IsNotRun split
 * the states into set, not run and, as the remainder, failed, and the counts in text and JSON rest
 * on that split. Unconfirmed devices are part of the set ones, not a fourth group.
 */
#include "assign/batch_report.h"

#include "assign/deferred_termination.h"
#include "assign/status_text.h"
#include "base/json_text.h"
#include "net/neighbour_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// MAC and address in columns, so that the lines of a batch read as a table.
std::string DeviceColumns(const BatchDevice& device) {
    char columns[64];
    std::snprintf(columns, sizeof columns, "%-17s  %-15s  ", MacText(device.mac).c_str(),
                  FormatIpv4(device.ip).c_str());
    return columns;
}

// The adapter of the current or last try, dotted; empty before the first.
std::string AdapterText(const BatchDeviceState& state) {
    return state.adaptersTried.empty() ? std::string() : FormatIpv4(state.adaptersTried.back());
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Stopped is also the outcome a state begins with, so a device that is waiting or still running
// matches too. Counts of devices not run mean something only once the batch is over.
bool IsNotRun(const BatchDeviceState& state) {
    return state.outcome == AssignmentOutcome::Stopped;
}

// Set, but the device did not answer at the address on its own afterwards.
bool IsUnconfirmed(const BatchDeviceState& state) {
    return state.outcome == AssignmentOutcome::Complete &&
           state.confirmation == Confirmation::NotConfirmed;
}

} // namespace

void BatchDeviceState::NoteProgress(const ProgressEvent& event) {
    StatusText text = FormatProgress(event);
    // An alert's box repeats its line, and the outcome says it again: a warning of the run,
    // but no note under the device's line. Any other box, such as a tool that cannot be run,
    // is both.
    if (text.alert && !text.lines.empty()) {
        // Copied before the lines are moved out below, which leaves the strings in `text` without
        // their content.
        warnings.push_back(text.lines.back());
    }
    std::move(text.lines.begin(), text.lines.end(), std::back_inserter(lines));
    if (!text.box.empty()) {
        // The copy for `warnings` has to come before the move into `notes`.
        warnings.push_back(text.box);
        notes.push_back(std::move(text.box));
    }
    // What comes next is listed last, behind the lines of the step itself.
    if (!text.next.empty()) {
        lines.push_back(std::move(text.next));
    }
    // Only these kinds change more than the texts. Done is not among the phases set here, because
    // the end of a run comes with its result and not as a progress event.
    switch (event.kind) {
    case ProgressKind::Checking:
        phase = BatchPhase::Checking;
        break;
    case ProgressKind::TryingAdapter:
        phase = BatchPhase::Trying;
        // Added when the try begins, so back() is the current adapter during the run and the last
        // one tried after it. OutcomeText and DeviceJson rely on this to name the adapter that
        // worked.
        adaptersTried.push_back(event.adapter);
        break;
    case ProgressKind::HolderSeenByArp:
    case ProgressKind::Conflict:
        holder = event.mac;
        break;
    case ProgressKind::AddressInUse:
        // A default MacAddress stands for no known holder here, and must not overwrite one that an
        // earlier event told.
        if (event.mac != MacAddress{}) {
            holder = event.mac;
        }
        break;
    default:
        break;
    }
}

// A Complete that was not confirmed counts as set, so it neither adds to the failures nor changes
// the exit status.
bool WasSet(const BatchDeviceState& state) {
    return state.outcome == AssignmentOutcome::Complete ||
           state.outcome == AssignmentOutcome::AlreadySet;
}

std::string ProgressLine(const std::vector<BatchDeviceState>& states) {
    std::size_t done = 0;
    std::size_t failed = 0;
    for (const BatchDeviceState& state : states) {
        if (state.phase == BatchPhase::Done) {
            ++done;
            // A stopped device counts as done but not as failed. One complete, one failed, one
            // stopped and one still trying give "3/4 done, 1 failed".
            failed += WasSet(state) || IsNotRun(state) ? 0U : 1U;
        }
    }
    return std::to_string(done) + "/" + std::to_string(states.size()) + " done, " +
           std::to_string(failed) + " failed";
}

double BatchDeviceState::Seconds(BatchClock::time_point now) const {
    // The phase alone is not enough: a device that was never started can be Done as well, and then
    // has no start time.
    if (phase == BatchPhase::Waiting || started == BatchClock::time_point{}) {
        return 0.0;
    }
    // Once done, `now` no longer matters and the time stands still.
    const BatchClock::time_point end = phase == BatchPhase::Done ? finished : now;
    return std::chrono::duration<double>(end - started).count();
}

std::string_view OutcomeKey(AssignmentOutcome outcome) {
    switch (outcome) {
    case AssignmentOutcome::Complete:
        return "complete";
    case AssignmentOutcome::AlreadySet:
        return "already_set";
    case AssignmentOutcome::Failed:
        return "failed";
    case AssignmentOutcome::AddressInUse:
        return "address_in_use";
    case AssignmentOutcome::EchoesUnavailable:
        return "echoes_unavailable";
    case AssignmentOutcome::ToolsUnavailable:
        return "tools_unavailable";
    case AssignmentOutcome::AnotherRun:
        return "another_run";
    // Three ways an entry can be refused share one key; OutcomeText tells them apart by the text
    // of the box.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    case AssignmentOutcome::InvalidAddress:
        return "not_started";
    // Stopped leaves the switch for the return below. There is no default case, so a compiler that
    // checks enum switches can point out a new outcome that lacks a key.
    case AssignmentOutcome::Stopped:
        break;
    }
    return "not_run";
}

std::string OutcomeText(const BatchDeviceState& state) {
    switch (state.outcome) {
    case AssignmentOutcome::Complete:
        return "complete through " + AdapterText(state) +
               (state.confirmation == Confirmation::NotConfirmed ? " (not confirmed)" : "");
    case AssignmentOutcome::AlreadySet:
        return "already set";
    case AssignmentOutcome::Failed:
        // An empty list means that no try ever began, which is a different failure from adapters
        // that were tried without success.
        return state.adaptersTried.empty() ? "failed: no adapter to try" : "failed: no answer";
    case AssignmentOutcome::AddressInUse:
        return "failed: address already in use";
    case AssignmentOutcome::EchoesUnavailable:
        return "failed: echoes unavailable";
    case AssignmentOutcome::ToolsUnavailable:
        return "failed: the ARP or route tool could not be run";
    case AssignmentOutcome::AnotherRun:
        return "failed: another run is setting the address";
    // The first note is taken when there are several, and fixed words stand in when there is none.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    case AssignmentOutcome::InvalidAddress:
        // The run said why in a box.
        return "failed: " + (state.notes.empty() ? "not started" : state.notes.front());
    case AssignmentOutcome::Stopped:
        break;
    }
    return "not run: interrupted";
}

std::string DeviceName(const BatchDevice& device) {
    return MacText(device.mac) + " " + FormatIpv4(device.ip);
}

std::string FinalLine(const BatchDeviceState& state) {
    std::string line = DeviceColumns(state.device) + OutcomeText(state);
    // A device that was not run gets no time, even if it had started before the stop.
    if (!IsNotRun(state)) {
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
        return DeviceColumns(state.device) + "trying adapter " + AdapterText(state) + "  " +
               SecondsText(state.Seconds(now));
    // A finished device shows its final line, so the live view and the printed result use the same
    // words.
    case BatchPhase::Done:
        break;
    }
    return FinalLine(state);
}

std::vector<std::string> SummaryLines(const std::vector<BatchDeviceState>& states) {
    const auto set = std::count_if(states.begin(), states.end(), WasSet);
    const auto notRun = std::count_if(states.begin(), states.end(), IsNotRun);
    // Signed arithmetic on the remainder: of 20 devices with 17 set and 1 not run, 2 failed.
    const auto failed = static_cast<long>(states.size()) - set - notRun;
    std::string summary = std::to_string(set) + " of " + std::to_string(states.size()) + " set, " +
                          std::to_string(failed) + " failed";
    if (notRun > 0) {
        summary += ", " + std::to_string(notRun) + " not run";
    }
    if (const auto unconfirmed = std::count_if(states.begin(), states.end(), IsUnconfirmed);
        unconfirmed > 0) {
        summary += ", " + std::to_string(unconfirmed) + " unconfirmed";
    }
    std::vector<std::string> lines{summary};
    for (const BatchDeviceState& state : states) {
        // Devices not run are listed along with the failed ones. Unconfirmed devices are set, so
        // they show up in the count alone.
        if (!WasSet(state)) {
            lines.push_back("  " + DeviceColumns(state.device) + OutcomeText(state));
        }
    }
    return lines;
}

// A value that does not apply is written as null instead of being left out, so each device object
// has the same keys.
std::string DeviceJson(const BatchDeviceState& state) {
    JsonObject object;
    object.Add("type", "device").Add("line", state.device.line);
    object.Add("mac", MacText(state.device.mac)).Add("ip", FormatIpv4(state.device.ip));
    // Only a Complete names the adapter. After other outcomes the last one tried achieved nothing,
    // and it appears under adapters_tried alone.
    if (state.outcome == AssignmentOutcome::Complete) {
        object.Add("adapter", AdapterText(state));
    } else {
        object.AddNull("adapter");
    }
    object.Add("outcome", OutcomeKey(state.outcome));
    // Three answers: null when no check was made, otherwise true or false.
    if (state.confirmation == Confirmation::NotChecked) {
        object.AddNull("confirmed");
    } else {
        object.Add("confirmed", state.confirmation == Confirmation::Confirmed);
    }
    std::vector<std::string> tried;
    for (const Ipv4 address : state.adaptersTried) {
        tried.push_back(FormatIpv4(address));
    }
    object.Add("adapters_tried", tried);
    if (state.holder) {
        object.Add("holder_mac", MacText(*state.holder));
    } else {
        object.AddNull("holder_mac");
    }
    object.AddFixed("seconds", state.Seconds(state.finished), 3);
    object.Add("status", state.lines).Add("warnings", state.warnings);
    return object.Text();
}

std::string SummaryJson(const std::vector<BatchDeviceState>& states, double seconds, int exitStatus,
                        const std::vector<std::string>& mistakes) {
    const auto count = [&](auto predicate) {
        return static_cast<long long>(std::count_if(states.begin(), states.end(), predicate));
    };
    const long long set = count(WasSet);
    const long long notRun = count(IsNotRun);
    JsonObject object;
    object.Add("type", "summary").Add("devices", static_cast<long long>(states.size()));
    // The same remainder as in SummaryLines, so both summaries agree. Without states the counts
    // are 0, and `mistakes` carries the reason.
    object.Add("set", set).Add("failed", static_cast<long long>(states.size()) - set - notRun);
    object.Add("not_run", notRun)
        .Add("unconfirmed", count(IsUnconfirmed))
        .AddFixed("seconds", seconds, 3)
        .Add("exit_status", exitStatus)
        .Add("mistakes", mistakes);
    return object.Text();
}

int BatchExitStatus(const std::vector<BatchDeviceState>& states) {
    // A request to end comes first, even when every device was set by then.
    if (const int interrupted = DeferredTermination::RequestedExitStatus(); interrupted != 0) {
        return interrupted;
    }
    // all_of is true for no states at all, so an empty batch gives kBatchAllSet; a list refused
    // for its mistakes needs its status from the caller.
    return std::all_of(states.begin(), states.end(), WasSet) ? kBatchAllSet : kBatchNotAllSet;
}
