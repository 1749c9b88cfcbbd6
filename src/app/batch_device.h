#pragma once

#include "app/batch_runner.h"
#include "assign/assignment_procedure.h"

#include <optional>

class AssignmentSession;
class ProgressSink;
class StopToken;

// The request for `mac` at `target` through the started `session`: through `adapter` alone
// when one is named, else through the session's adapters in the order for `target`, at most
// five, the others noted as not tried.
AssignmentRequest DeviceRequest(const AssignmentSession& session, const MacAddress& mac,
                                Ipv4 target, std::optional<Ipv4> adapter = std::nullopt);

// One device of a batch through the started `session`: the adapter its line names, or the
// session's in the order for its address; `stop` stops it. Called on the device's worker
// thread; several run at once.
AssignmentResult RunBatchDevice(const AssignmentSession& session, const BatchDevice& device,
                                ProgressSink& progress, const StopToken& stop);
