#pragma once

#include "app/batch_runner.h"

class AssignmentSession;
class ProgressSink;

// One device of a batch through the started `session`: the adapter its line names, or the
// session's in the order for its address. Called on the device's worker thread; several run at
// once.
BatchResult RunBatchDevice(const AssignmentSession& session, const BatchDevice& device,
                           ProgressSink& progress);
