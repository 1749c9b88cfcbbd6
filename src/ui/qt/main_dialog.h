#pragma once

#include "ui/dialog_window.h"

#include <QDialog>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BatchFileDialogs;
struct BatchPick;
class BatchWindow;
class CAssignDlg;
class DialogBatchSession;
class DeviceSearch;
class DeviceWindow;
class InterfaceChanges;
class IpAddressEdit;
class MessageBoxes;
class OctetValidator;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class StatusListBox;

// The main dialog's window in Qt: the main dialog's controls laid out in dialog units, and
// every event handed to the dialog's behaviour (CAssignDlg). Esc, the close box, Alt+F4 and
// Close all end in CAssignDlg::ConfirmExit. The system menu's About entry and Adapters submenu
// live in the window's context menu (right click, or Alt+Space), since Qt cannot extend the
// system menu.
class MainDialog final : public QDialog, public DialogWindow {
public:
    explicit MainDialog(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Connects the behaviour; call once, before InitDialog.
    void Attach(CAssignDlg& dlg);
    // Hands the kernel's changes of interfaces and addresses to the behaviour as they come;
    // call after Attach and before InitDialog, so that no change after start-up's reading of
    // the adapters is missed. Without it the adapters stay as start-up found them.
    void FollowAdapters();
    // Lets the system menu open a device window that searches through `search`; call before
    // InitDialog. Without it the menu has no such entry.
    void OfferDeviceSearch(DeviceSearch& search) { m_deviceSearch = &search; }
    // The device window, once opened; null before.
    DeviceWindow* DeviceWindowControl() const { return m_deviceWindow.get(); }
    // The window that sets the device window's selected devices at once, once opened; null
    // before. Its file dialogs are `files` when given (tests), else the system's.
    BatchWindow* BatchWindowControl() const { return m_batchWindow.get(); }
    void UseBatchFileDialogs(BatchFileDialogs& files) { m_batchFiles = &files; }
    // Runs the start-up and, as it asks, puts the focus on the first tab stop.
    void InitDialog();
    // Centres the window on its screen.
    void CentreOnScreen();
    // Start-up, then the modal run; returns how the dialog ended.
    int DoModal();

    // Controls, for tests and screenshots.
    QLineEdit* OctetField(int field) const;
    IpAddressEdit* IpAddressControl() const { return m_ipAddress; }
    QPushButton* SetButton() const { return m_setButton; }
    QPushButton* CloseButton() const { return m_closeButton; }
    QCheckBox* ClearAfterSetBox() const { return m_clearAfterSet; }
    StatusListBox* StatusListControl() const { return m_statusList; }
    QMenu* SystemMenu() const { return m_systemMenu; }
    QWidget* Control(int controlId) const;

    // DialogWindow
    bool AppendSystemMenuEntry(unsigned commandId, std::string_view text) override;
    bool InsertSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    bool ReplaceSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    void CheckSystemMenuEntry(unsigned commandId, bool checked) override;
    void SetWindowIcons() override;
    int InitStatusList() override;
    StatusListView& StatusList() override;
    MessageBoxes& Boxes() override { return m_boxes; }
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

    // Closing routes through the exit question; OK has no button and is ignored.
    void accept() override;
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Opens the batch window, or brings it forward, with the devices picked.
    void ShowBatchWindow(std::vector<BatchPick> picks);
    void CreateControls();
    void ConnectControls();
    void ShowSystemMenu(const QPoint& globalPosition);
    // Fills `submenu` with one checkable entry per item of `entries`.
    void FillSubmenu(QMenu* submenu, std::span<const MenuEntry> entries);

    MessageBoxes& m_boxes;
    CAssignDlg* m_dlg = nullptr;

    std::array<QLineEdit*, 6> m_octets{};
    std::array<OctetValidator*, 6> m_octetValidators{};
    IpAddressEdit* m_ipAddress = nullptr;
    QPushButton* m_setButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    StatusListBox* m_statusList = nullptr;
    QCheckBox* m_clearAfterSet = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_registerButton = nullptr;
    QMenu* m_systemMenu = nullptr;
    // The separator in front of the first entry the program appended; submenus go before it.
    QAction* m_appendedEntries = nullptr;
    std::map<unsigned, QAction*> m_checkableEntries;       // by command
    std::map<std::string, QMenu*, std::less<>> m_submenus; // by title
    std::unique_ptr<InterfaceChanges> m_interfaceChanges;
    DeviceSearch* m_deviceSearch = nullptr;
    std::unique_ptr<DeviceWindow> m_deviceWindow;
    BatchFileDialogs* m_batchFiles = nullptr;
    std::unique_ptr<BatchFileDialogs> m_systemFileDialogs;
    std::unique_ptr<DialogBatchSession> m_batchSession;
    std::unique_ptr<BatchWindow> m_batchWindow; // before the session it runs through goes
    // Set had the focus when it was disabled.
    bool m_setLostFocus = false;
};
