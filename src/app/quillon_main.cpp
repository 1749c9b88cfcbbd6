// quillon: the window a technician starts. It takes no arguments.

#include "app/assign_app.h"
#include "app/socket_support.h"
#include "ui/assign_dlg.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/main_dialog.h"
#include "ui/qt/qt_message_boxes.h"
#include "ui/real_system_services.h"

#include <QApplication>

namespace {

class QtAppEnvironment final : public AppEnvironment {
public:
    bool StartSocketSupport() override { return ::StartSocketSupport(); }
    MessageBoxes& Boxes() override { return m_boxes; }

    void RunMainDialog() override {
        RealSystemServices services;
        QtMessageBoxes dialogBoxes;
        MainDialog window(dialogBoxes);
        dialogBoxes.SetOwner(&window);
        CAssignDlg dlg(window, services);
        window.Attach(dlg);
        window.FollowAdapters();
        window.DoModal();
    }

private:
    QtMessageBoxes m_boxes; // no window of the program exists yet
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    // The installed menu entry's name: desktops (Wayland's above all) match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ostrel.Quillon"));

    QtAppEnvironment environment;
    CAssignApp theApp(environment);
    theApp.InitInstance();
    return 0;
}
