#pragma once

#include "app/batch_list.h"
#include "assign/progress.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How one device's run ended.
enum class BatchOutcome {
    Complete,          // "    - COMPLETE": the device took the address
    AlreadySet,        // the device already answered at the address; nothing was changed
    Failed,            // no adapter's try was answered
    AddressInUse,      // something already answered at the address
    EchoesUnavailable, // the network stack could not send echoes
    ToolsUnavailable,  // the ARP or the route tool could not be run
    AnotherRun,        // another run on this computer was setting the address; nothing changed
    NotStarted,        // the run refused the device's MAC or address
    NotRun,            // the batch was interrupted before the device's run or during its check
};

// What a device's run came to: its outcome and, after a COMPLETE, whether the device answered
// at the address on its own afterwards (none where that could not be checked).
struct BatchResult {
    // Implicit: a run that has nothing to say of confirmation gives its outcome alone.
    BatchResult(BatchOutcome result = BatchOutcome::NotRun, std::optional<bool> kept = std::nullopt)
        : outcome(result), confirmed(kept) {}
    BatchOutcome outcome;
    std::optional<bool> confirmed;
};

// Where a device's run stands, as its progress tells it.
enum class BatchPhase { Waiting, Checking, Trying, Done };

using BatchClock = std::chrono::steady_clock;

// One device of a batch from the list to its end: what the live view, the lines and the
// JSON objects are made from.
struct BatchDeviceState {
    BatchDevice device;
    BatchPhase phase = BatchPhase::Waiting;
    BatchOutcome outcome = BatchOutcome::NotRun;
    std::optional<bool> confirmed; // after a COMPLETE: whether the device kept the address
    std::string adapter;           // the adapter of the current or last try; empty before the first
    BatchClock::time_point started{};
    BatchClock::time_point finished{};
    std::vector<std::string> lines;    // the run's status lines, as the window would list them
    std::vector<std::string> warnings; // the text of every box the run showed

    // Records a step of the run: its status lines, the text of its box, and the phase it
    // moves the run on to.
    void NoteProgress(const ProgressEvent& event);
    // Seconds from the start to `now`, or to the end once done; 0 before the start.
    double Seconds(BatchClock::time_point now) const;
};

// Short texts of an outcome: for scripts ("address_in_use") and for people ("failed:
// address already in use").
std::string_view OutcomeKey(BatchOutcome outcome);
std::string OutcomeText(const BatchDeviceState& state);

// The line of a finished device: MAC, address, outcome, seconds.
std::string FinalLine(const BatchDeviceState& state);
// The line of a device on the live view: its phase and the time it has been running.
std::string LiveLine(const BatchDeviceState& state, BatchClock::time_point now);

// "18 of 20 set, 2 failed" (and ", 1 unconfirmed" when set devices did not answer on their
// own afterwards), then one line per device that was not set.
std::vector<std::string> SummaryLines(const std::vector<BatchDeviceState>& states);

// Said once the user asked the batch to end: what happens next.
inline constexpr const char* kStoppingNote =
    "stopping: the running devices finish and clean up; no other starts";

// One JSON object per device, and one for the whole batch.
std::string DeviceJson(const BatchDeviceState& state);
std::string SummaryJson(const std::vector<BatchDeviceState>& states, double seconds,
                        int exitStatus);

// 0 when every device was set, 1 otherwise.
int BatchExitStatus(const std::vector<BatchDeviceState>& states);
