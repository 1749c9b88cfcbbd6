#pragma once

#include "assign/mac_address.h"
#include "base/message_box.h"
#include "base/status_sink.h"
#include "net/probe_result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the fields of the dialog held when the assignment read them.
struct DeviceFields {
    MacOctets macOctet;
    bool clearAfterSet = false;
};

// Everything the assignment procedure works through. The window implements it over its
// controls, the command-line front end over its arguments; tests script it.
class AssignmentHost : public StatusSink {
public:
    // The Set button: disabled for the whole run, enabled again at its end.
    virtual void EnableSet(bool enable) = 0;

    // Copies the octet fields and the clear-after-set check box from the controls.
    virtual DeviceFields SaveDeviceFields() = 0;

    // The IP address control.
    virtual bool IsIpAddressBlank() = 0;
    // The four fields, leftmost first; a blank field reads as 0.
    virtual std::array<std::uint8_t, 4> GetIpAddress() = 0;
    virtual void ClearIpAddress() = 0;
    virtual void FocusIpAddress() = 0;

    // Empties the six octet fields and puts the focus on the first.
    virtual void ClearDeviceFields() = 0;

    // A modal box with string `stringId` of the string table.
    virtual void ShowStringBox(int stringId, BoxStyle style) = 0;

    // One echo series to `host`.
    virtual ProbeResult PingHost(const std::string& host, int count) = 0;

    // With `add`: a static ARP entry ip -> mac on the interface holding `adapter`.
    // Without: deletes the entry for ip; `mac` and `adapter` are empty then.
    // A tool that cannot be run shows its own box; nothing is returned.
    virtual void RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                        bool add) = 0;

    // With `add`: a host route to ip through the interface holding `adapter`.
    // Without: deletes the route to ip; `adapter` is empty then.
    virtual void RunRoute(std::string_view ip, std::string_view adapter, bool add) = 0;

    // The computer's own IPv4 addresses, in discovery order, at most five.
    virtual std::span<const std::string> LocalAddresses() const = 0;
};
