// Saves a picture of the main window after a ready start-up and one successful assignment,
// for the documentation: window_screenshot <file.png>; with --devices, one of the device window
// after a search instead, and with --batch one of the batch window after three devices were set.
// Uses scripted services, so it needs neither root nor a network.

#include "fake_dialog.h"

#include "net/maker_registry.h"
#include "support/device_search_cases.h"
#include "ui/assign_dlg.h"
#include "ui/qt/batch_window.h"
#include "ui/qt/device_window.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/main_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <string_view>

namespace {

// Boxes would block the picture; the scripted run raises none.
class SilentBoxes final : public MessageBoxes {
public:
    BoxResult Show(std::string_view /*text*/, BoxStyle /*style*/) override { return BoxResult::Ok; }
};

// What a search of a small office's subnet finds: a camera still asking for an address, one
// with its factory address, a printer and the router.
class OfficeSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        DeviceSearchResult result = SearchOfEth0();
        HeardDevice asking =
            HeardNow("00-1a-2b-10-00-07", std::nullopt, HeardBy::DhcpDiscover, "ipcam-lobby");
        result.devices = {
            asking, HeardNow("00-1a-2b-10-00-08", Ip("169.254.10.8"), HeardBy::ArpAnnouncement),
            HeardNow("00-3c-4d-00-21-90", Ip("192.0.2.30"), HeardBy::SweepAnswer),
            HeardNow("02-11-22-33-44-55", Ip("192.0.2.2"), HeardBy::SweepAnswer)};
        report.Report(std::move(result));
    }
};

bool Save(QWidget& window, const char* file) {
    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromLocal8Bit(file))) {
        qWarning("window_screenshot: cannot write %s", file);
        return false;
    }
    return true;
}

int DeviceWindowPicture(const char* file) {
    OfficeSearch search;
    MakerRegistry makers;
    makers.AddCsv("MA-L,001A2B,Acme Camera Works,Somewhere\n"
                  "MA-L,003C4D,Example Printers Ltd,Elsewhere\n");
    DeviceWindow window(
        search, makers, [](const DevicePick&) {}, [](const std::string&) {});
    window.ShowAndSearch();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qWarning("window_screenshot: the device window was not shown");
        return 1;
    }
    while (window.Finder().Searching()) { // the search's news comes through the event loop
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    window.Table()->selectRow(0);
    QTest::qWait(100);
    return Save(window, file) ? 0 : 1;
}

// A batch of three cameras on the office's subnet: two take their addresses, and the third's
// address turns out to be taken.
class OfficeBatch final : public BatchSession {
public:
    std::string Unready() const override { return {}; }
    void Check(BatchList& /*list*/) const override {}
    DeviceRun RunFor(const std::vector<BatchDevice>& /*devices*/) const override {
        return [](const BatchDevice& device, ProgressSink& progress, const StopToken& /*stop*/) {
            ProgressEvent trying;
            trying.kind = ProgressKind::TryingAdapter;
            trying.target = device.ip;
            trying.adapter = Ip("192.0.2.20");
            progress.OnProgress(trying);
            AssignmentResult result;
            result.outcome = device.ip == Ip("192.0.2.103") ? AssignmentOutcome::AddressInUse
                                                            : AssignmentOutcome::Complete;
            result.confirmation = Confirmation::Confirmed;
            result.adapter = Ip("192.0.2.20");
            return result;
        };
    }
    void OnBatchRunning(bool /*running*/, CDeviceBatch& /*batch*/) override {}
};

class NoFiles final : public BatchFileDialogs {
public:
    std::optional<std::string> ListToImport(QWidget* /*parent*/) override { return {}; }
    std::optional<std::string> ExportTo(QWidget* /*parent*/) override { return {}; }
};

int BatchWindowPicture(const char* file) {
    OfficeBatch session;
    SilentBoxes boxes;
    NoFiles files;
    BatchWindow window(session, boxes, files);
    window.ShowPicks({{ParseMac("00-1a-2b-10-00-07").value(), std::nullopt},
                      {ParseMac("00-1a-2b-10-00-08").value(), Ip("169.254.10.8")},
                      {ParseMac("00-1a-2b-10-00-09").value(), std::nullopt}});
    if (!QTest::qWaitForWindowExposed(&window)) {
        qWarning("window_screenshot: the batch window was not shown");
        return 1;
    }
    window.FirstAddressField()->setText(QStringLiteral("192.0.2.101"));
    window.SetAllButton()->click();
    while (window.Batch().Running()) { // the outcomes come through the event loop
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QTest::qWait(100);
    return Save(window, file) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--devices") {
        return DeviceWindowPicture(argv[2]);
    }
    if (argc == 3 && std::string_view(argv[1]) == "--batch") {
        return BatchWindowPicture(argv[2]);
    }
    if (argc != 2) {
        qWarning("usage: window_screenshot [--devices|--batch] <file.png>");
        return 2;
    }

    FakeSystemServices services;
    services.addresses = {"192.168.1.20"};
    services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    SilentBoxes boxes;
    MainDialog window(boxes);
    CAssignDlg dlg(window, services);
    window.Attach(dlg);
    window.InitDialog();
    window.CentreOnScreen();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        qWarning("window_screenshot: the window was not shown");
        return 1;
    }

    // The technician's view right after setting a device's address, typed as a user would.
    window.ClearAfterSetBox()->setChecked(false);
    window.OctetField(0)->setFocus();
    for (const QChar character : QStringLiteral("001a2b3c4d5e192.168.1.77")) {
        QTest::keyClick(window.focusWidget(), character.toLatin1());
        QCoreApplication::processEvents();
    }
    dlg.OnSet();
    while (dlg.Running()) { // the run's events come from its worker through the event loop
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QTest::qWait(100);

    return Save(window, argv[1]) ? 0 : 1;
}
