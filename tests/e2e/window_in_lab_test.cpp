// The window, offscreen, inside a lab's computer namespace (started by scripts/lab.sh): typed
// into like a technician would, it gives the simulated device its address. With
// QUILLON_LAB_ADAPTER_LATER set, the lab's interface has no address at first (lab.sh
// --no-address) and gets it once the window has started, as when the device's cable is
// plugged in after the program was started. With QUILLON_LAB_CLOSE_IN_A_TRY set, the window is
// closed while a try has its entry and route in place (the device is silent, and a second
// adapter is left to try).
#include "dialog_fixture.h"

#include "assign/real_system_services.h"
#include "ui/program_location.h"
#include "ui/qt/status_list_box.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Attaches `dlg` to `window`, runs start-up and shows the window active, as the program does.
bool ShowActive(MainDialog& window, CAssignDlg& dlg) {
    window.Attach(dlg);
    window.InitDialog();
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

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
};

QTEST_MAIN(WindowInLabTest)
#include "window_in_lab_test.moc"
