#pragma once

#include "app/batch_report.h"
#include "assign/progress.h"
#include "assign/stop_token.h"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

// The whole run of one device, on a worker thread of its own, reporting its progress to
// `progress` (which may be called from that thread); its request carries `stop`, the batch's
// token, which a request to end the process asks.
using DeviceRun = std::function<AssignmentResult(const BatchDevice& device,
                                                 ProgressSink& progress, const StopToken& stop)>;

// How the batch shows itself on `out`.
enum class BatchOutput {
    Live,  // a terminal: one line per device, rewritten in place
    Lines, // one line per device as it finishes, then the summary
    Quiet, // -q: a line only for each device that was not set, then the summary
    Json,  // one JSON object per device as it finishes, then one for the batch
};

// The most devices run at the same time, and the most when the user does not say: each running
// device costs a thread, a few short tool runs and three echoes a second, nothing a computer or
// a switch notices, and a device that does not answer holds its place for seconds, so a rack
// of devices is best run all at once.
inline constexpr int kMaxBatchJobs = 256;
inline constexpr int kDefaultMostBatchJobs = 128;

// How many devices of a batch of `deviceCount` run at the same time: `jobs` (at most
// kMaxBatchJobs), or with `jobs` 0 every device up to kDefaultMostBatchJobs; never more than
// there are devices, and at least one.
int BatchWorkers(int jobs, std::size_t deviceCount);

// Runs every device of `devices` through `run`, at most `jobs` at a time (0: BatchWorkers's
// default), in list order, and
// shows the progress on `out` (and warnings on `err`, except on the live view, which shows
// them under their device). Once a request to end the process has come in, no further device
// starts; those already running stop at their next step, each with what it added removed. Returns
// the states at the end, every device done.
std::vector<BatchDeviceState> RunBatch(const std::vector<BatchDevice>& devices, int jobs,
                                       const DeviceRun& run, BatchOutput output, std::FILE* out,
                                       std::FILE* err);
