#include "app/batch_device.h"

#include "assign/assignment_host.h"
#include "assign/assignment_procedure.h"
#include "tools/tool_runner.h"
#include "ui/message_box.h"
#include "ui/string_table.h"
#include "ui/system_services.h"

namespace {

// The assignment's surroundings for one device of a batch: no window, the fields as the list
// gave them, every status line and box to the device's reporter.
class BatchDeviceHost final : public AssignmentHost, private MessageBoxes {
public:
    BatchDeviceHost(const BatchSetting& setting, const BatchDevice& device,
                    DeviceReporter& reporter)
        : m_setting(setting), m_device(device), m_reporter(reporter) {
        if (!device.adapter.empty()) {
            m_adapters.push_back(device.adapter);
        } else {
            m_adapters = setting.adapters;
        }
    }

    // How the run ended, as its lines tell it.
    BatchOutcome Outcome() const { return m_outcome; }

    // StatusSink
    void AddStatus(std::string_view text, bool /*alert*/) override {
        // An alert's box only repeats its line, and the outcome says it again.
        m_reporter.StatusLine(text);
        NoteOutcome(text);
    }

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
    void ShowStringBox(int stringId, BoxStyle style) override {
        ::ShowStringBox(*this, stringId, style);
    }
    ProbeResult PingHost(const std::string& host, int count) override {
        return m_setting.services->PingHost(host, count);
    }
    void RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                bool add) override {
        m_setting.services->RunArp(m_runner, m_setting.toolDir, *this, mac, ip, adapter, add);
    }
    void RunRoute(std::string_view ip, std::string_view adapter, bool add) override {
        m_setting.services->RunRoute(m_runner, m_setting.toolDir, *this, ip, adapter, add);
    }
    std::span<const std::string> LocalAddresses() const override { return m_adapters; }

private:
    // MessageBoxes: a box of the run (a tool that cannot be run) is a warning of the device.
    BoxResult Show(std::string_view text, BoxStyle style) override {
        m_reporter.Warning(text);
        return style.buttons == BoxButtons::YesNo ? BoxResult::No : BoxResult::Ok;
    }

    void NoteOutcome(std::string_view line) {
        if (line == "    - COMPLETE") {
            m_outcome = BatchOutcome::Complete;
        } else if (line == "Seting Failed !") {
            m_outcome = BatchOutcome::Failed;
        } else if (line == "Failed to initialize Winsock Stack") {
            m_outcome = BatchOutcome::EchoesUnavailable;
        } else if (line.ends_with("] is already in used")) {
            m_outcome = BatchOutcome::AddressInUse;
        }
    }

    const BatchSetting& m_setting;
    const BatchDevice& m_device;
    DeviceReporter& m_reporter;
    std::vector<std::string> m_adapters;
    ToolRunner m_runner;
    BatchOutcome m_outcome = BatchOutcome::NotStarted;
};

} // namespace

BatchOutcome RunBatchDevice(const BatchSetting& setting, const BatchDevice& device,
                            DeviceReporter& reporter) {
    BatchDeviceHost host(setting, device, reporter);
    RunAssignment(host);
    return host.Outcome();
}
