/*
 * Runs one batch device through a shared session and reduces the detailed result to what a batch
 * records. The device's texts become a request, the session carries it out while reporting to the
 * given sink, and the outcome is then mapped to the batch's own set.
 */
#include "app/batch_device.h"

#include "assign/assignment_session.h"
#include "net/address_text.h"
#include "net/local_addresses.h"

namespace {

BatchOutcome OutcomeOf(AssignmentOutcome outcome) {
    switch (outcome) {
    case AssignmentOutcome::Complete:
        return BatchOutcome::Complete;
    case AssignmentOutcome::AlreadySet:
        return BatchOutcome::AlreadySet;
    case AssignmentOutcome::Failed:
        return BatchOutcome::Failed;
    case AssignmentOutcome::AddressInUse:
        return BatchOutcome::AddressInUse;
    case AssignmentOutcome::EchoesUnavailable:
        return BatchOutcome::EchoesUnavailable;
    case AssignmentOutcome::ToolsUnavailable:
        return BatchOutcome::ToolsUnavailable;
    case AssignmentOutcome::AnotherRun:
        return BatchOutcome::AnotherRun;
    case AssignmentOutcome::Stopped:
        // Stopped before it changed anything, or after its try removed what it added: as good
        // as never started.
        return BatchOutcome::NotRun;
    // These leave the switch for the NotStarted return; having no default lets compilers warn when
    // a new outcome is not mapped.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    case AssignmentOutcome::InvalidAddress:
        break;
    }
    return BatchOutcome::NotStarted;
}

} // namespace

BatchResult RunBatchDevice(const AssignmentSession& session, const BatchDevice& device,
                           ProgressSink& progress, const StopToken& stop) {
    // The list's texts were checked when it was read: parsed here once, into the request.
    AssignmentRequest request;
    request.mac = ParseMac(device.mac).value_or(MacAddress{});
    request.target = FromOctets(device.ip);
    if (!device.adapter.empty()) {
        request.adapters = {ParseIpv4(device.adapter).value_or(0)};
    } else {
        // Without an adapter of its own, the device gets the session's choice for this target,
        // limited to kMaxLocalAddresses.
        request.adapters = session.AdaptersFor(request.target, kMaxLocalAddresses);
    }
    request.stop = &stop;
    const AssignmentResult result = session.Assign(request, progress);
    // Stays empty when nothing was checked, so that "unknown" is not reported as false; Confirmed
    // gives true and any other value false.
    std::optional<bool> confirmed;
    if (result.confirmation != Confirmation::NotChecked) {
        confirmed = result.confirmation == Confirmation::Confirmed;
    }
    return {OutcomeOf(result.outcome), confirmed};
}
