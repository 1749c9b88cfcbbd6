#pragma once

#include "ui/dialog_window.h"
#include "ui/status_log.h"
#include "ui/win/modal_loop.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

class CAssignDlg;
struct BatchPick;
class DeviceSearch;
class DialogBatchSession;
class Win32BatchFiles;
class Win32BatchWindow;
class Win32DeviceWindow;
class InterfaceChanges;
class Win32MessageBoxes;

// The main dialog's window on Windows: the dialog template of the resources, run modally, with
// every notification handed to the dialog's behaviour (CAssignDlg). Esc, the close box, Alt+F4
// and Close all end in CAssignDlg::ConfirmExit; the system menu carries the Adapters submenu
// and the About entry. The six MAC fields take hex digits only, and a MAC pasted into one fills
// the fields from there on. The window follows the computer's adapters while it is open. An
// assignment runs on a worker; its news comes as a message posted to the window.
class Win32MainDialog final : public DialogWindow, private StatusListView {
public:
    explicit Win32MainDialog(Win32MessageBoxes& boxes);
    ~Win32MainDialog() override;
    Win32MainDialog(const Win32MainDialog&) = delete;
    Win32MainDialog& operator=(const Win32MainDialog&) = delete;

    // Connects the behaviour; call once, before DoModal.
    void Attach(CAssignDlg& dlg) { m_dlg = &dlg; }
    // Lets the system menu open a device window that searches through `search`; call before
    // DoModal. Without it the menu has no such entry.
    void OfferDeviceSearch(DeviceSearch& search) { m_deviceSearch = &search; }
    // The device window, once opened; null before.
    Win32DeviceWindow* DeviceWindowControl() const { return m_deviceWindow.get(); }
    // The batch window, once "Set selected..." opened it; null before.
    Win32BatchWindow* BatchWindowControl() const { return m_batchWindow.get(); }
    // Where the batch window asks for files; the system's file dialogs unless set.
    void UseBatchFiles(Win32BatchFiles& files) { m_batchFiles = &files; }
    // Creates the window (its start-up runs before it is first shown), runs it until it is
    // ended and destroys it. Returns how it ended; -1 when it could not be created.
    int DoModal();

    // DialogWindow
    bool AppendSystemMenuEntry(unsigned commandId, std::string_view text) override;
    bool InsertSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    bool ReplaceSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    void CheckSystemMenuEntry(unsigned commandId, bool checked) override;
    void SetWindowIcons() override;
    int InitStatusList() override;
    StatusListView& StatusList() override { return *this; }
    MessageBoxes& Boxes() override;
    std::string OctetText(int field) const override;
    int OctetLength(int field) const override;
    void SetOctetText(int field, std::string_view text) override;
    void LimitOctetText(int field, int maxChars) override;
    bool IsClearAfterSetChecked() const override;
    void SetClearAfterSetChecked(bool checked) override;
    bool IsIpAddressBlank() const override;
    std::array<std::uint8_t, 4> IpAddress() const override;
    void ClearIpAddress() override;
    void SetIpAddress(const std::array<std::uint8_t, 4>& address) override;
    void SetFocusTo(int controlId) override;
    void PostFocusNext() override;
    void EnableSet(bool enable) override;
    void OpenUrl(std::string_view address) override;
    void ShowAboutBox() override;
    bool CanFindDevices() const override { return m_deviceSearch != nullptr; }
    void ShowDeviceWindow() override;
    void EndDialog(int result) override;
    void PostRunNews() override;

private:
    // StatusListView
    void AppendLine(std::string_view text) override;
    int LineCount() const override;
    void SetTopIndex(int index) override;
    void RepaintNow() override;
    // Whole lines the status list shows as it is now.
    int StatusLinesShown() const;

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The status list's own window procedure in front of the list box's: Ctrl+C copies it.
    static LRESULT CALLBACK StatusListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);
    // Puts every status line on the clipboard, each ended by CR LF; false when the clipboard
    // could not be had.
    bool CopyStatusList() const;
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // What the MAC fields do before the edit control: see OctetFieldProc in the source.
    static LRESULT CALLBACK OctetFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR index, DWORD_PTR self);
    // A paste into MAC field `field`: true when it has been dealt with, false when the edit
    // control's own paste should insert it.
    bool PasteIntoOctet(int field);
    // Hears of changes to the computer's interfaces from now until the window is destroyed.
    void FollowAdapters();
    void OnCommand(int controlId, int code);
    // Opens the batch window, or brings it forward, with the devices picked.
    void ShowBatchWindow(std::vector<BatchPick> picks);
    bool PaintIconic();
    HWND Control(int controlId) const;
    HWND OctetField(int field) const;

    Win32MessageBoxes& m_boxes;
    CAssignDlg* m_dlg = nullptr;
    HWND m_window = nullptr;
    HICON m_icon = nullptr;
    HFONT m_listFont = nullptr;
    // The status list as set up, before any line needed the horizontal scroll bar: whole lines
    // shown; and the width in pixels of its widest line, the list's horizontal extent.
    int m_listLines = 0;
    int m_widestLine = 0;
    ModalState m_modal;
    // Where the separator in front of the first entry the program appended to the system menu
    // stands; submenus go before it. -1 while there is none.
    int m_appendedAt = -1;
    std::unique_ptr<InterfaceChanges> m_interfaceChanges;
    DeviceSearch* m_deviceSearch = nullptr;
    std::unique_ptr<Win32DeviceWindow> m_deviceWindow;
    Win32BatchFiles* m_batchFiles = nullptr;
    std::unique_ptr<Win32BatchFiles> m_systemFiles;
    std::unique_ptr<DialogBatchSession> m_batchSession;
    std::unique_ptr<Win32MessageBoxes> m_batchBoxes;
    std::unique_ptr<Win32BatchWindow> m_batchWindow; // before the session it runs through goes
    // A change message is on its way: a burst of notifications is read as one.
    std::atomic<bool> m_changePosted{false};
};
