#pragma once

#include "assign/batch_report.h"
#include "assign/progress.h"
#include "assign/stop_token.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

// The whole run of one device, on a worker thread of its own, reporting its progress to
// `progress` (which may be called from that thread); its request carries `stop`, the batch's
// token.
using DeviceRun = std::function<AssignmentResult(const BatchDevice& device, ProgressSink& progress,
                                                 const StopToken& stop)>;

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

// Who follows a batch: the command line's output, the window's rows.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;

    // The device at `index` of the list changed: it started, took a step or ended (`state`'s
    // phase Done; a device the batch never started ends as not run once the workers are
    // done). Called on the worker thread that runs the device, or on RunBatchWorkers's thread
    // for the devices never started, one call at a time and in the order of the changes: the
    // batch's lock is held meanwhile, so it should be quick and must not call back.
    virtual void OnDeviceChanged(std::size_t index, const BatchDeviceState& state) = 0;

    // On RunBatchWorkers's own thread, without the batch's lock: soon after each change, at
    // least every WaitingTick() while the workers run, and once more when the batch is over.
    // `stopping`: the stop token was asked; `over`: every device is done.
    virtual void OnWaiting(bool stopping, bool over) {
        static_cast<void>(stopping);
        static_cast<void>(over);
    }
    virtual std::chrono::milliseconds WaitingTick() const { return std::chrono::seconds(1); }

protected:
    BatchObserver() = default;
    BatchObserver(const BatchObserver&) = default;
    BatchObserver& operator=(const BatchObserver&) = default;
};

// Runs every device of `devices` through `run`, at most `jobs` at a time (0: BatchWorkers's
// default), taking them in list order, and tells `observer` of every change. Once `stop` was
// asked, no further device starts; those already running stop at their next step, each with
// what it added removed. Returns when every worker has ended, with the states at the end, every
// device done. When the system gives no thread at all, the devices run one at a time on the
// caller's thread.
std::vector<BatchDeviceState> RunBatchWorkers(const std::vector<BatchDevice>& devices, int jobs,
                                              const DeviceRun& run, const StopToken& stop,
                                              BatchObserver& observer);
