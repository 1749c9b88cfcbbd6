// Saves a picture of the main window after a ready start-up and one successful assignment,
// for the documentation: window_screenshot <file.png>. Uses scripted services, so it needs
// neither root nor a network.

#include "fake_dialog.h"

#include "ui/assign_dlg.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/main_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace {

// Boxes would block the picture; the scripted run raises none.
class SilentBoxes final : public MessageBoxes {
public:
    BoxResult Show(std::string_view /*text*/, BoxStyle /*style*/) override { return BoxResult::Ok; }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        qWarning("usage: window_screenshot <file.png>");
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

    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        qWarning("window_screenshot: cannot write %s", argv[1]);
        return 1;
    }
    return 0;
}
