#pragma once

#include "assign/assignment_procedure.h"
#include "assign/batch_list.h"

#include <optional>

#include <string>

class AssignmentSession;

// Before the reason for an address no device can hold, on the command line and in a list.
inline constexpr const char* kNoDeviceCanHold = "no device can hold that address: ";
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

// Adds to `list` a mistake for each device whose address no device can hold and for each
// adapter named that is not an address of this computer, judged against the interfaces
// `session` read, in line order among the others. A host name that cannot be read leaves
// the adapters to start-up, which reports it.
void RefuseWhatThisComputerCannotDo(BatchList& list, const AssignmentSession& session);
