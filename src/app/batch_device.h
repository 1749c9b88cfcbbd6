#pragma once

#include "app/batch_runner.h"

class AssignmentSession;
class ProgressSink;
class StopToken;

// One device of a batch through the started `session`: the adapter its line names, or the
// session's in the order for its address; `stop` stops it. Called on the device's worker
// thread; several run at once.
BatchResult RunBatchDevice(const AssignmentSession& session, const BatchDevice& device,
                           ProgressSink& progress, const StopToken& stop);
