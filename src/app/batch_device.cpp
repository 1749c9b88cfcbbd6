#include "app/batch_device.h"

#include "assign/assignment_host.h"
#include "assign/assignment_procedure.h"
#include "base/message_box.h"
#include "net/address_text.h"
#include "net/local_addresses.h"

namespace {

// The window side of the assignment for one device of a batch: no window, the fields as the
// list gave them, every status line and box to the device's reporter.
class BatchDeviceHost final : public AssignmentHost, private MessageBoxes {
public:
    BatchDeviceHost(const BatchDevice& device, DeviceReporter& reporter)
        : m_device(device), m_reporter(reporter) {}

    // StatusSink. An alert's box would only repeat its line, and the outcome says it again.
    void AddStatus(std::string_view text, bool /*alert*/) override { m_reporter.StatusLine(text); }

    // AssignmentHost
    void EnableSet(bool /*enable*/) override {}
    DeviceFields SaveDeviceFields() override {
        DeviceFields fields;
        for (std::size_t i = 0; i < fields.macOctet.size(); ++i) {
            fields.macOctet[i] = m_device.mac.substr(i * 3, 2);
        }
        return fields;
    }
    bool IsIpAddressBlank() override { return false; }
    std::array<std::uint8_t, 4> GetIpAddress() override { return m_device.ip; }
    void ClearIpAddress() override {}
    void FocusIpAddress() override {}
    void ClearDeviceFields() override {}
    // A box of the run, such as a tool that cannot be run, is a warning of the device.
    void ShowStringBox(int stringId, BoxStyle style) override {
        ::ShowStringBox(*this, stringId, style);
    }
    void ShowTextBox(std::string_view text, BoxStyle style) override { Show(text, style); }

private:
    // MessageBoxes
    BoxResult Show(std::string_view text, BoxStyle style) override {
        m_reporter.Warning(text);
        return style.buttons == BoxButtons::YesNo ? BoxResult::No : BoxResult::Ok;
    }

    const BatchDevice& m_device;
    DeviceReporter& m_reporter;
};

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
        // Stopped in its check, before it changed anything: as good as never started.
        return BatchOutcome::NotRun;
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    case AssignmentOutcome::InvalidAddress:
        break;
    }
    return BatchOutcome::NotStarted;
}

} // namespace

BatchResult RunBatchDevice(const BatchSetting& setting, const BatchDevice& device,
                           DeviceReporter& reporter) {
    BatchDeviceHost host(device, reporter);
    // The adapter the list names for the device, or those of the whole batch in the order
    // for the device's address. Both only read what is shared.
    Confirmation confirmation = Confirmation::NotChecked;
    const AssignmentOutcome outcome = RunAssignment(
        host, *setting.services,
        [&](const std::string& target) {
            if (!device.adapter.empty()) {
                return std::vector<std::string>{device.adapter};
            }
            return setting.adapters.ForRun(ParseIpv4(target), kMaxLocalAddresses);
        },
        setting.ownSubnets, &confirmation);
    std::optional<bool> confirmed;
    if (confirmation != Confirmation::NotChecked) {
        confirmed = confirmation == Confirmation::Confirmed;
    }
    return {OutcomeOf(outcome), confirmed};
}
