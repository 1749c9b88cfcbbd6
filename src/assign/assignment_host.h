#pragma once

#include "assign/mac_address.h"
#include "base/message_box.h"
#include "base/status_sink.h"

#include <array>
#include <cstdint>
#include <string_view>

// What the fields of the dialog held when the assignment read them.
struct DeviceFields {
    MacOctets macOctet;
    bool clearAfterSet = false;
};

// The window side of the assignment procedure: the controls it reads and changes, the status
// list and the message boxes. The dialog implements it over its window; tests script it. What
// the procedure asks of the computer goes through SystemServices instead.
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
    // A modal box with a composed text.
    virtual void ShowTextBox(std::string_view text, BoxStyle style) = 0;
};
