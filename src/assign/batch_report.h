#pragma once

#include "assign/assignment_procedure.h"
#include "assign/batch_list.h"
#include "assign/progress.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a device's run stands, as its progress tells it.
enum class BatchPhase { Waiting, Checking, Trying, Done };

using BatchClock = std::chrono::steady_clock;

// One device of a batch from the list to its end: what the live view, the lines and the
// JSON objects are made from.
struct BatchDeviceState {
    BatchDevice device;
    BatchPhase phase = BatchPhase::Waiting;
    // How the run ended; Stopped also for a device the batch never started.
    AssignmentOutcome outcome = AssignmentOutcome::Stopped;
    Confirmation confirmation = Confirmation::NotChecked; // after a COMPLETE
    std::vector<Ipv4> adaptersTried;  // in the order tried; the last, the current or last try's
    std::optional<MacAddress> holder; // who answered at the address, when ARP told it
    BatchClock::time_point started{};
    BatchClock::time_point finished{};
    std::vector<std::string> lines;    // the run's status lines, as the window would list them
    std::vector<std::string> warnings; // the text of every box the run showed, alerts included
    std::vector<std::string> notes;    // of those, the ones the outcome does not already say

    // Records a step of the run: its status lines, the text of its box, and the phase it
    // moves the run on to.
    void NoteProgress(const ProgressEvent& event);
    // Seconds from the start to `now`, or to the end once done; 0 before the start.
    double Seconds(BatchClock::time_point now) const;
};

// The device holds its address: it took it, or had it already.
bool WasSet(const BatchDeviceState& state);

// "7/14 done, 3 failed": how far a batch is.
std::string ProgressLine(const std::vector<BatchDeviceState>& states);

// Short texts of an outcome: for scripts ("address_in_use") and for people ("failed:
// address already in use"). Every key OutcomeKey gives, in the order the manual page lists
// them.
std::string_view OutcomeKey(AssignmentOutcome outcome);
std::string OutcomeText(const BatchDeviceState& state);

// The device as a warning names it: its MAC and its address, one blank between.
std::string DeviceName(const BatchDevice& device);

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

// One JSON object per device, and one for the whole batch; `mistakes`: why the batch did not
// run (a bad list), one text each.
std::string DeviceJson(const BatchDeviceState& state);
std::string SummaryJson(const std::vector<BatchDeviceState>& states, double seconds, int exitStatus,
                        const std::vector<std::string>& mistakes = {});

// What a batch means as an exit status: every device set, or not. quillon-cli ends with it, and
// its JSON summary and the window's export say it, so that scripts read one meaning.
enum BatchExit : int {
    kBatchAllSet = 0,
    kBatchNotAllSet = 1,
};

// kBatchAllSet when every device was set, kBatchNotAllSet otherwise; after a request to end the
// process (DeferredTermination), the status the process ends with: 128 plus the signal's number.
int BatchExitStatus(const std::vector<BatchDeviceState>& states);
