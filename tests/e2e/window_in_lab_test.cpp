// The window, offscreen, inside a lab's computer namespace (started by scripts/lab.sh): typed
// into like a technician would, it gives the simulated device its address. With
// QUILLON_LAB_ADAPTER_LATER set, the lab's interface has no address at first (lab.sh
// --no-address) and gets it once the window has started, as when the device's cable is
// plugged in after the program was started. With QUILLON_LAB_CLOSE_IN_A_TRY set, the window is
// closed while a try has its entry and route in place (the device is silent, and a second
// adapter is left to try).
#include "dialog_fixture.h"

#include "assign/real_system_services.h"
#include "net/maker_registry.h"
#include "ui/program_location.h"
#include "ui/qt/device_window.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/status_list_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The device that powers on while the device window is open: its maker is in the registry the
// window is given, and it names itself in its DHCP requests.
constexpr const char* kPoweringOnMac = "00-1A-2B-00-00-07";
constexpr const char* kPoweringOnHostName = "cam-7";
constexpr const char* kMakerName = "Acme Devices";

// The row of `table` whose first cell is `mac`; -1 when none is.
int RowOf(const QTableWidget& table, const QString& mac) {
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.item(row, 0) != nullptr && table.item(row, 0)->text() == mac) {
            return row;
        }
    }
    return -1;
}

QString Cell(const QTableWidget& table, int row, DeviceColumn column) {
    const QTableWidgetItem* item = table.item(row, static_cast<int>(column));
    return item == nullptr ? QString() : item->text();
}

QString MacFields(const MainDialog& window) {
    QStringList octets;
    for (int field = 0; field < 6; ++field) {
        octets << window.OctetField(field)->text();
    }
    return octets.join(QLatin1Char('-'));
}

QString IpFields(const MainDialog& window) {
    QStringList parts;
    for (int field = 0; field < IpAddressEdit::kFieldCount; ++field) {
        parts << window.IpAddressControl()->Field(field)->text();
    }
    return parts.join(QLatin1Char('.'));
}

// Attaches `dlg` to `window`, runs start-up and shows the window active, as the program does.
bool ShowActive(MainDialog& window, CAssignDlg& dlg) {
    window.Attach(dlg);
    window.InitDialog();
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The main dialog and, beside it, the device window, as the program makes them: its search
// from MakeDeviceSearch, makers' names from `makers`, a picked device handed to the dialog.
struct DialogWithDeviceWindow {
    explicit DialogWithDeviceWindow(const MakerRegistry& makers)
        : devices(
              *search, makers, [this](const DevicePick& pick) { dlg.UseDevice(pick); },
              [](const std::string&) {}, &window) {}

    // Shows the dialog active, then the device window, which starts its search.
    bool Open() {
        if (!ShowActive(window, dlg)) {
            return false;
        }
        devices.ShowAndSearch();
        return true;
    }

    RealSystemServices services{HelpPagePath()};
    RecordingBoxes boxes;
    MainDialog window{boxes};
    CAssignDlg dlg{window, services};
    std::unique_ptr<DeviceSearch> search = MakeDeviceSearch(services);
    DeviceWindow devices; // last: its search ends before the rest goes
};

} // namespace

class WindowInLabTest final : public QObject {
    Q_OBJECT

private slots:
    void setReachesComplete() {
        const QString mac = qEnvironmentVariable("QUILLON_LAB_DEVICE_MAC");
        const QString target = qEnvironmentVariable("QUILLON_LAB_TARGET");
        if (mac.isEmpty() || target.isEmpty()) {
            QSKIP("runs only inside scripts/lab.sh, which names the device and the target");
        }
        if (qEnvironmentVariableIsSet("QUILLON_LAB_ADAPTER_LATER")) {
            QSKIP("the lab's interface has no address yet");
        }

        RealSystemServices services(HelpPagePath());
        RecordingBoxes boxes;
        MainDialog window(boxes);
        CAssignDlg dlg(window, services);
        QVERIFY(ShowActive(window, dlg));
        QCOMPARE(window.StatusListControl()->Lines().last(), QStringLiteral("Ready!"));

        // The octet fields move on by themselves, the last one into the IP address control.
        window.OctetField(0)->setFocus();
        TypeIntoFocus(QString(mac).remove(QLatin1Char('-')) + target);
        QTest::mouseClick(window.SetButton(), Qt::LeftButton);
        FinishRun(dlg);

        const QStringList lines = window.StatusListControl()->Lines();
        QVERIFY2(lines.contains(QStringLiteral("    - COMPLETE")), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("        IP: ") + target),
                 qPrintable(lines.join('\n')));
        // The device took the address for good: it answers at it through ARP afterwards.
        QCOMPARE(lines.last(), QStringLiteral("        Confirmed: the device answers at ") +
                                   target + QStringLiteral(" on its own"));
        QVERIFY(boxes.texts.empty());
        QVERIFY(window.SetButton()->isEnabled());
    }

    void closingDuringATryStopsTheRunWithNothingLeft() {
        const QString mac = qEnvironmentVariable("QUILLON_LAB_DEVICE_MAC");
        const QString target = qEnvironmentVariable("QUILLON_LAB_TARGET");
        if (mac.isEmpty() || target.isEmpty() ||
            !qEnvironmentVariableIsSet("QUILLON_LAB_CLOSE_IN_A_TRY")) {
            QSKIP("runs only inside scripts/lab.sh --second-adapter with a silent device, with "
                  "QUILLON_LAB_CLOSE_IN_A_TRY");
        }
        RealSystemServices services(HelpPagePath());
        RecordingBoxes boxes;
        MainDialog window(boxes);
        CAssignDlg dlg(window, services);
        QVERIFY(ShowActive(window, dlg));
        window.OctetField(0)->setFocus();
        TypeIntoFocus(QString(mac).remove(QLatin1Char('-')) + target);
        QTest::mouseClick(window.SetButton(), Qt::LeftButton);

        // The first try's static entry and route are in place, and it waits 3 s for echoes.
        const auto tables = [&](const QStringList& args) {
            QProcess ip;
            ip.start(QStringLiteral("ip"), args);
            ip.waitForFinished();
            return QString::fromUtf8(ip.readAllStandardOutput()).trimmed();
        };
        const QStringList neighbour{QStringLiteral("-4"),   QStringLiteral("neigh"),
                                    QStringLiteral("show"), target,
                                    QStringLiteral("nud"),  QStringLiteral("permanent")};
        const QStringList route{QStringLiteral("-4"), QStringLiteral("route"),
                                QStringLiteral("show"), target};
        QTRY_VERIFY_WITH_TIMEOUT(!tables(neighbour).isEmpty() && !tables(route).isEmpty(), 20000);
        QVERIFY(dlg.Running());

        QSignalSpy finished(&window, &QDialog::finished);
        boxes.answers = {BoxResult::Yes};
        QTest::mouseClick(window.CloseButton(), Qt::LeftButton);
        QCOMPARE(boxes.texts, std::vector<std::string>{"Do you realy want to exit?"});
        FinishRun(dlg);

        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.isVisible());
        QCOMPARE(dlg.LastOutcome(), std::optional(AssignmentOutcome::Stopped));
        const QStringList lines = window.StatusListControl()->Lines();
        QVERIFY2(lines.last() == QStringLiteral("    - SETTING FAILED"),
                 qPrintable(lines.join('\n')));
        QCOMPARE(lines.count(QStringLiteral("Checking for an existing IP at: ") + target), 1);
        QVERIFY2(!lines.contains(QStringLiteral("Using Ethernet adapter: 198.51.100.1")),
                 qPrintable(lines.join('\n')));
        QCOMPARE(boxes.texts.size(), std::size_t{1}); // the question alone
        QCOMPARE(tables(neighbour), QString());
        QCOMPARE(tables(route), QString());
    }

    void anAdapterThatComesAfterStartIsTried() {
        const QString mac = qEnvironmentVariable("QUILLON_LAB_DEVICE_MAC");
        const QString target = qEnvironmentVariable("QUILLON_LAB_TARGET");
        if (mac.isEmpty() || target.isEmpty() ||
            !qEnvironmentVariableIsSet("QUILLON_LAB_ADAPTER_LATER")) {
            QSKIP("runs only inside scripts/lab.sh --no-address, with QUILLON_LAB_ADAPTER_LATER");
        }

        RealSystemServices services(HelpPagePath());
        RecordingBoxes boxes;
        MainDialog window(boxes);
        CAssignDlg dlg(window, services);
        window.Attach(dlg);
        window.FollowAdapters();
        window.InitDialog();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // "Error !", then the program's own next step.
        const QStringList atStart = window.StatusListControl()->Lines();
        QCOMPARE(atStart.at(atStart.size() - 2), QStringLiteral("Error !"));
        QVERIFY(atStart.last().startsWith(QStringLiteral("  Next: ")));
        QVERIFY(!window.SetButton()->isEnabled());

        // The cable is plugged in: the interface gets its address.
        QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                                   {QStringLiteral("addr"), QStringLiteral("add"),
                                    QStringLiteral("192.0.2.1/24"), QStringLiteral("dev"),
                                    QStringLiteral("lan0")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.SetButton()->isEnabled(), 20000);
        const QStringList ready = window.StatusListControl()->Lines();
        QVERIFY2(ready.contains(QStringLiteral("Adapter lan0 ready: 192.0.2.1")),
                 qPrintable(ready.join('\n')));
        QVERIFY(ready.contains(QStringLiteral("Ready!")));

        // The MAC typed as it is written, with colons.
        window.OctetField(0)->setFocus();
        TypeIntoFocus(QString(mac).replace(QLatin1Char('-'), QLatin1Char(':')) + target);
        QTest::mouseClick(window.SetButton(), Qt::LeftButton);
        FinishRun(dlg);

        const QStringList lines = window.StatusListControl()->Lines();
        QVERIFY2(lines.contains(QStringLiteral("Using Ethernet adapter: 192.0.2.1")),
                 qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("    - COMPLETE")), qPrintable(lines.join('\n')));
        QCOMPARE(boxes.texts, std::vector<std::string>{"Error !"}); // start-up's alone
    }

    // The device window open beside the main dialog, through the listen tool: it sweeps, then
    // listens, and a device that powers on (ARP probes for a factory address the computer
    // holds, so it takes none; DHCP DISCOVERs with its host name) is listed as it is heard.
    // Picked, it fills the dialog with a suggested address, which Set gives it. With
    // QUILLON_LAB_POWER_ON=now (as root) the device powers on once the window listens; with
    // "lab" it is the lab's own, asking DHCP from before the window opened (as a member of the
    // tools' group, who cannot start one).
    void theDeviceWindowHearsADevicePowerOnAndSetGivesItTheSuggestion() {
        const QString deviceNs = qEnvironmentVariable("QUILLON_LAB_DEVICE_NS");
        const QString powerOn = qEnvironmentVariable("QUILLON_LAB_POWER_ON");
        if (deviceNs.isEmpty() ||
            (powerOn != QStringLiteral("now") && powerOn != QStringLiteral("lab"))) {
            QSKIP("runs only inside scripts/lab.sh --in-use 192.0.2.77, with "
                  "QUILLON_LAB_POWER_ON=now and a silent device, or =lab and the device powering "
                  "on");
        }
        MakerRegistry makers;
        makers.AddCsv(std::string("MA-L,001A2B,") + kMakerName + ",Somewhere\n");
        DialogWithDeviceWindow lab(makers);
        QVERIFY(lab.Open());
        MainDialog& window = lab.window;
        CAssignDlg& dlg = lab.dlg;
        DeviceWindow& devices = lab.devices;
        QTRY_VERIFY_WITH_TIMEOUT(devices.Finder().Listening(), 20000);
        const QTableWidget& table = *devices.Table();
        const int host = RowOf(table, QStringLiteral("02-77-00-00-00-07"));
        QVERIFY2(host >= 0, qPrintable(devices.StateLine()->text()));
        QCOMPARE(Cell(table, host, DeviceColumn::Address), QStringLiteral("192.0.2.77"));
        QCOMPARE(Cell(table, host, DeviceColumn::HeardBy), QStringLiteral("sweep"));

        // The device powers on now, on the far end of the wire.
        QProcess device;
        device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (powerOn == QStringLiteral("now")) {
            device.start(QStringLiteral("ip"),
                         {QStringLiteral("netns"), QStringLiteral("exec"), deviceNs,
                          QStringLiteral(QUILLON_DEVSIM_PATH), QStringLiteral("--mac"),
                          QString::fromLatin1(kPoweringOnMac), QStringLiteral("--claim"),
                          QStringLiteral("192.0.2.1"), QStringLiteral("--dhcp"),
                          QStringLiteral("--host-name"), QString::fromLatin1(kPoweringOnHostName),
                          QStringLiteral("--step"), QStringLiteral("100"),
                          QStringLiteral("wire0")});
            QVERIFY(device.waitForStarted());
        }
        const QString mac = QString::fromLatin1(kPoweringOnMac);
        QTRY_VERIFY_WITH_TIMEOUT(RowOf(table, mac) >= 0 &&
                                     Cell(table, RowOf(table, mac), DeviceColumn::HostName) ==
                                         QString::fromLatin1(kPoweringOnHostName),
                                 20000);
        const int row = RowOf(table, mac);
        QCOMPARE(Cell(table, row, DeviceColumn::Address), QStringLiteral("(none)"));
        QCOMPARE(Cell(table, row, DeviceColumn::Maker), QString::fromLatin1(kMakerName));
        QCOMPARE(Cell(table, row, DeviceColumn::Adapter), QStringLiteral("lan0"));
        QVERIFY(devices.StateLine()->text().startsWith(QStringLiteral("Listening: ")));

        // Picked with a double-click: the MAC, and the first address nothing holds (.1 is the
        // computer's, .77 the other host's).
        QTableWidget* list = devices.Table();
        const QPoint cell = list->visualItemRect(list->item(RowOf(*list, mac), 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(MacFields(window), mac);
        QCOMPARE(IpFields(window), QStringLiteral("192.0.2.2"));

        QTest::mouseClick(window.SetButton(), Qt::LeftButton);
        FinishRun(dlg);
        const QStringList lines = window.StatusListControl()->Lines();
        QVERIFY2(lines.contains(QStringLiteral("    - COMPLETE")), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("        IP: 192.0.2.2")),
                 qPrintable(lines.join('\n')));
        QVERIFY(lab.boxes.texts.empty());
        // Still listening: the device, now at its address, is heard there.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(table, RowOf(table, mac), DeviceColumn::Address),
                                  QStringLiteral("192.0.2.2"), 20000);
        // Closed, the window stops listening (the listen tool ends); opened, it starts again.
        devices.close();
        QTRY_VERIFY_WITH_TIMEOUT(!devices.Finder().Searching(), 20000);
        devices.ShowAndSearch();
        QVERIFY(devices.Finder().Searching());
        if (device.state() != QProcess::NotRunning) {
            device.terminate();
            QVERIFY(device.waitForFinished());
        }
    }

    // The device window of a user outside the tools' group: the kernel's sweep lists the host
    // that holds an address, the device that powers on without one goes unheard, and the line
    // under the list says who could hear it.
    void aNonMemberListsTheHostsWithAddressesAndSaysWhatItCannotHear() {
        if (!qEnvironmentVariableIsSet("QUILLON_LAB_NOT_MEMBER")) {
            QSKIP("runs only inside scripts/lab.sh --in-use 192.0.2.77, as a user outside the "
                  "tools' group, with QUILLON_LAB_NOT_MEMBER");
        }
        MakerRegistry makers;
        DialogWithDeviceWindow lab(makers);
        QVERIFY(lab.Open());
        DeviceWindow& devices = lab.devices;
        QTRY_VERIFY_WITH_TIMEOUT(!devices.Finder().Searching(), 20000);
        const QTableWidget& table = *devices.Table();
        const QString state = devices.StateLine()->text();
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(Cell(table, 0, DeviceColumn::Mac), QStringLiteral("02-77-00-00-00-07"));
        QCOMPARE(Cell(table, 0, DeviceColumn::Address), QStringLiteral("192.0.2.77"));
        QVERIFY2(state.startsWith(QStringLiteral("1 device; devices without an address can be "
                                                 "heard only by root and the members of the "
                                                 "group quillon (only root and the members of "
                                                 "the tools' group may run ")),
                 qPrintable(state));
        QVERIFY2(state.endsWith(QStringLiteral(
                     "/listen); a device still without an address answers no sweep")),
                 qPrintable(state));
        QVERIFY(devices.RefreshButton()->isEnabled());
    }
};

QTEST_MAIN(WindowInLabTest)
#include "window_in_lab_test.moc"
