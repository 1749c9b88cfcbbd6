#pragma once

#include "assign/batch_report.h"
#include "assign/batch_workers.h"

#include <cstdio>
#include <vector>

// How the batch shows itself on `out`.
enum class BatchOutput {
    Live,  // a terminal: one line per device, rewritten in place
    Lines, // one line per device as it finishes, then the summary
    Quiet, // -q: a line only for each device that was not set, then the summary
    Json,  // one JSON object per device as it finishes, then one for the batch
};

// Runs every device of `devices` through `run` on the engine's workers (RunBatchWorkers), at
// most `jobs` at a time (0: BatchWorkers's default), in list order, and shows the progress on
// `out` (and warnings on `err`, except on the live view, which shows them under their device).
// Once a request to end the process has come in, no further device starts; those already
// running stop at their next step, each with what it added removed. Returns the states at the
// end, every device done.
std::vector<BatchDeviceState> RunBatch(const std::vector<BatchDevice>& devices, int jobs,
                                       const DeviceRun& run, BatchOutput output, std::FILE* out,
                                       std::FILE* err);
