#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class MessageBoxes;
class StatusListView;

// One checkable entry of a menu: the command it sends, its text, its check mark.
struct MenuEntry {
    unsigned commandId = 0;
    std::string text;
    bool checked = false;
};

// The main dialog's window as a toolkit realises it: its controls and the few window services
// the dialog's behaviour uses. Controls are named by their ids (ui/dialog_ids.h); the octet
// fields by their index, 0 (the first MAC field) to 5 (the last). Nothing here decides anything.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Appends a separator and the entry `text` with command `commandId` to the window's system
    // menu, or to what stands in for it where the toolkit cannot extend that menu. False when
    // the window has no such menu; nothing is added then.
    virtual bool AppendSystemMenuEntry(unsigned commandId, std::string_view text) = 0;
    // Puts a submenu `title` with one checkable entry per item of `entries` into the same menu,
    // ahead of the entries appended by AppendSystemMenuEntry, so that those stay last. Choosing
    // an entry sends its command like any other entry of that menu; its check mark changes only
    // through CheckSystemMenuEntry. False when the window has no such menu.
    virtual bool InsertSystemSubmenu(std::string_view title,
                                     std::span<const MenuEntry> entries) = 0;
    // Gives the submenu `title` exactly `entries`, putting it in as InsertSystemSubmenu does when
    // it is not there yet: the adapters after the computer's interfaces changed. False when the
    // window cannot change its menu; a window that never hears of such changes need not.
    virtual bool ReplaceSystemSubmenu(std::string_view /*title*/,
                                      std::span<const MenuEntry> /*entries*/) {
        return false;
    }
    // Shows or hides the check mark of the submenu entry of `commandId`.
    virtual void CheckSystemMenuEntry(unsigned commandId, bool checked) = 0;
    // Gives the window the application icon, big and small.
    virtual void SetWindowIcons() = 0;

    // Empties the status list, gives it its font and returns how many whole lines its client
    // area shows in that font.
    virtual int InitStatusList() = 0;
    virtual StatusListView& StatusList() = 0;
    // Message boxes owned by this window, captioned with the application title.
    virtual MessageBoxes& Boxes() = 0;

    // The octet fields. Lengths count characters, not bytes.
    virtual std::string OctetText(int field) const = 0;
    virtual int OctetLength(int field) const = 0;
    virtual void SetOctetText(int field, std::string_view text) = 0;
    virtual void LimitOctetText(int field, int maxChars) = 0;

    virtual bool IsClearAfterSetChecked() const = 0;
    virtual void SetClearAfterSetChecked(bool checked) = 0;

    // The IP address control: blank when all four fields are; a blank field reads as 0.
    virtual bool IsIpAddressBlank() const = 0;
    virtual std::array<std::uint8_t, 4> IpAddress() const = 0;
    virtual void ClearIpAddress() = 0;
    virtual void SetIpAddress(const std::array<std::uint8_t, 4>& address) = 0;

    virtual void SetFocusTo(int controlId) = 0;
    // Queues a move of the focus to the next tab stop after the control that has the focus
    // when the request is handled, that is after the current keystroke is fully processed.
    virtual void PostFocusNext() = 0;
    virtual void EnableSet(bool enable) = 0;

    // Hands `address` to the system's web browser; neither waits nor reports a failure.
    virtual void OpenUrl(std::string_view address) = 0;
    // Runs the About box modally over this window.
    virtual void ShowAboutBox() = 0;
    // Whether this window has a device window to open: the system menu offers it only then.
    virtual bool CanFindDevices() const { return false; }
    // Opens the device window beside this one, or brings it to the front.
    virtual void ShowDeviceWindow() {}
    // Closes the window; its modal run returns `result`.
    virtual void EndDialog(int result) = 0;

    // Has the window's own thread call CAssignDlg::OnRunNews, from the window's event queue
    // (after what is queued already), so that what an assignment reported on its worker thread
    // is shown there. Called from the worker; safe on any thread while the window exists.
    virtual void PostRunNews() = 0;
};
