// The window, offscreen, inside a lab's computer namespace (started by scripts/lab.sh): typed
// into like a technician would, it gives the simulated device its address. With
// QUILLON_LAB_ADAPTER_LATER set, the lab's interface has no address at first (lab.sh
// --no-address) and gets it once the window has started, as when the device's cable is
// plugged in after the program was started.
#include "dialog_fixture.h"

#include "ui/qt/status_list_box.h"
#include "ui/real_system_services.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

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

        RealSystemServices services;
        RecordingBoxes boxes;
        MainDialog window(boxes);
        CAssignDlg dlg(window, services);
        window.Attach(dlg);
        window.InitDialog();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.StatusListControl()->Lines().last(), QStringLiteral("Ready!"));

        // The octet fields move on by themselves, the last one into the IP address control.
        window.OctetField(0)->setFocus();
        TypeIntoFocus(QString(mac).remove(QLatin1Char('-')) + target);
        QTest::mouseClick(window.SetButton(), Qt::LeftButton);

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

    void anAdapterThatComesAfterStartIsTried() {
        const QString mac = qEnvironmentVariable("QUILLON_LAB_DEVICE_MAC");
        const QString target = qEnvironmentVariable("QUILLON_LAB_TARGET");
        if (mac.isEmpty() || target.isEmpty() ||
            !qEnvironmentVariableIsSet("QUILLON_LAB_ADAPTER_LATER")) {
            QSKIP("runs only inside scripts/lab.sh --no-address, with QUILLON_LAB_ADAPTER_LATER");
        }

        RealSystemServices services;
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

        const QStringList lines = window.StatusListControl()->Lines();
        QVERIFY2(lines.contains(QStringLiteral("Using Ethernet adapter: 192.0.2.1")),
                 qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("    - COMPLETE")), qPrintable(lines.join('\n')));
        QCOMPARE(boxes.texts, std::vector<std::string>{"Error !"}); // start-up's alone
    }
};

QTEST_MAIN(WindowInLabTest)
#include "window_in_lab_test.moc"
