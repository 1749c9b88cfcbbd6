// The window, offscreen, inside a lab's computer namespace (started by scripts/lab.sh): typed
// into like a technician would, it gives the simulated device its address.
#include "dialog_fixture.h"

#include "ui/qt/status_list_box.h"
#include "ui/real_system_services.h"

#include <QLineEdit>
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
};

QTEST_MAIN(WindowInLabTest)
#include "window_in_lab_test.moc"
