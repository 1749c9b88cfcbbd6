// quillon.exe: the window a technician starts. It takes no arguments.

#include "app/assign_app.h"
#include "app/socket_support.h"
#include "assign/real_system_services.h"
#include "ui/assign_dlg.h"
#include "ui/device_finder.h"
#include "ui/program_location.h"
#include "ui/win/main_dialog.h"
#include "ui/win/message_boxes.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>

namespace {

class Win32AppEnvironment final : public AppEnvironment {
public:
    bool StartSocketSupport() override { return ::StartSocketSupport(); }
    MessageBoxes& Boxes() override { return m_boxes; }

    void RunMainDialog() override {
        RealSystemServices services(HelpPagePath());
        // Before the window: a search under way when the window closes ends before it goes.
        const std::unique_ptr<DeviceSearch> deviceSearch = MakeDeviceSearch(services);
        Win32MessageBoxes dialogBoxes;
        Win32MainDialog window(dialogBoxes);
        window.OfferDeviceSearch(*deviceSearch);
        CAssignDlg dlg(window, services);
        window.Attach(dlg);
        window.DoModal();
    }

private:
    Win32MessageBoxes m_boxes; // no window of the program exists yet
};

} // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    // The IP address control is a common control: its class must be registered first.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES;
    InitCommonControlsEx(&controls);

    Win32AppEnvironment environment;
    CAssignApp theApp(environment);
    theApp.InitInstance();
    return 0;
}
