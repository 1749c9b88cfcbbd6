// quillon: the window a technician starts. It takes no arguments of its own besides --help and
// --version, which print and end as in any other program, instead of opening the window.

#include "app/assign_app.h"
#include "app/socket_support.h"
#include "assign/real_system_services.h"
#include "ui/assign_dlg.h"
#include "ui/device_finder.h"
#include "ui/program_location.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/main_dialog.h"
#include "ui/qt/qt_message_boxes.h"

#include <QApplication>

#include <memory>

#include <cstdio>
#include <cstring>

namespace {

class QtAppEnvironment final : public AppEnvironment {
public:
    bool StartSocketSupport() override { return ::StartSocketSupport(); }
    MessageBoxes& Boxes() override { return m_boxes; }

    void RunMainDialog() override {
        RealSystemServices services(HelpPagePath());
        // Before the window: a search under way when the window closes ends before it goes.
        const std::unique_ptr<DeviceSearch> deviceSearch = MakeDeviceSearch(services);
        QtMessageBoxes dialogBoxes;
        MainDialog window(dialogBoxes);
        dialogBoxes.SetOwner(&window);
        window.OfferDeviceSearch(*deviceSearch);
        CAssignDlg dlg(window, services);
        window.Attach(dlg);
        window.FollowAdapters();
        window.DoModal();
    }

private:
    QtMessageBoxes m_boxes; // no window of the program exists yet
};

// --help and --version, alone: what to print; nothing for any other command line, which is
// Qt's to read (-platform, -style ...).
const char* PrintedInstead(int argc, char* argv[]) {
    if (argc != 2) {
        return nullptr;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return "usage: quillon\n"
               "Opens the window that gives a network device its IPv4 address by the ARP/ping\n"
               "method: type the device's MAC address and the wanted address, press Set.\n"
               "From a terminal or a script: quillon-cli --help. See quillon(1).\n";
    }
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
        return "quillon " QUILLON_VERSION "\n";
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const char* text = PrintedInstead(argc, argv)) {
        std::fputs(text, stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    // The installed menu entry's name: desktops (Wayland's above all) match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ostrel.Quillon"));

    QtAppEnvironment environment;
    CAssignApp theApp(environment);
    theApp.InitInstance();
    return 0;
}
