/*
 * Turns a device of a batch into a request to the session, and judges a parsed list against this
 * computer's interfaces. RunBatchDevice builds its request with DeviceRequest, adds the stop token
 * and hands it to the session. RefuseWhatThisComputerCannotDo only adds mistakes: refused devices
 * stay in the list, so a caller has to look at its errors before running it.
 */
#include "assign/batch_device.h"

#include "assign/assignment_session.h"
#include "net/local_addresses.h"
#include "net/target_address.h"

#include <algorithm>
#include <cstdint>

AssignmentRequest DeviceRequest(const AssignmentSession& session, const MacAddress& mac,
                                Ipv4 target, std::optional<Ipv4> adapter) {
    AssignmentRequest request;
    request.mac = mac;
    request.target = target;
    if (adapter) {
        request.adapters = {*adapter};
        return request;
    }
    // SIZE_MAX asks for the whole order, so that the adapters past the limit can be named in
    // notTried. They are copied before the resize drops them: with a limit of five, seven adapters
    // leave two there.
    request.adapters = session.AdaptersFor(target, SIZE_MAX);
    if (request.adapters.size() > static_cast<std::size_t>(kMaxLocalAddresses)) {
        request.notTried.assign(request.adapters.begin() + kMaxLocalAddresses,
                                request.adapters.end());
        request.adapters.resize(static_cast<std::size_t>(kMaxLocalAddresses));
    }
    return request;
}

AssignmentResult RunBatchDevice(const AssignmentSession& session, const BatchDevice& device,
                                ProgressSink& progress, const StopToken& stop) {
    AssignmentRequest request = DeviceRequest(session, device.mac, device.ip, device.adapter);
    request.stop = &stop;
    return session.Assign(request, progress);
}

void RefuseWhatThisComputerCannotDo(BatchList& list, const AssignmentSession& session) {
    for (const BatchDevice& device : list.devices) {
        if (const std::string refusal =
                TargetRefusalText(device.ip, session.Readiness().ownSubnets);
            !refusal.empty()) {
            list.errors.push_back({device.line, kNoDeviceCanHold + refusal});
        }
        if (device.adapter && session.Readiness().hostNameRead &&
            session.Holding(*device.adapter) == nullptr) {
            list.errors.push_back({device.line, "adapter " + FormatIpv4(*device.adapter) +
                                                    " is not an address of this computer"});
        }
    }
    // Stable, so that a device's address mistake stays ahead of its adapter mistake on the same
    // line.
    std::stable_sort(
        list.errors.begin(), list.errors.end(),
        [](const BatchListError& a, const BatchListError& b) { return a.line < b.line; });
}
