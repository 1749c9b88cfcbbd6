#pragma once

#include "assign/status_log.h"
#include "base/message_box.h"
#include "ui/dialog_window.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The main dialog's window on a terminal, for quillon-cli: the fields hold what the command
// line gave, every status line goes to `out` the moment it is written, and every box becomes a
// line, also on `err` with "warning: " in front. Nothing is ever asked of the user.
class ConsoleWindow final : public DialogWindow, private StatusListView, private MessageBoxes {
public:
    ConsoleWindow(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

    // What the user would have typed into the fields.
    void TypeFields(const std::array<std::string, 6>& octets,
                    const std::array<std::uint8_t, 4>& ip);

    bool SetEnabled() const { return m_setEnabled; }

    // "warning: <text>" on the error stream, as every box is written there.
    void Warn(std::string_view text);

    // DialogWindow
    bool AppendSystemMenuEntry(unsigned commandId, std::string_view text) override;
    // No menu: the command line names its adapters itself.
    bool InsertSystemSubmenu(std::string_view /*title*/,
                             std::span<const MenuEntry> /*entries*/) override {
        return false;
    }
    void CheckSystemMenuEntry(unsigned /*commandId*/, bool /*checked*/) override {}
    void SetWindowIcons() override {}
    int InitStatusList() override;
    StatusListView& StatusList() override { return *this; }
    MessageBoxes& Boxes() override { return *this; }
    std::string OctetText(int field) const override;
    int OctetLength(int field) const override;
    void SetOctetText(int field, std::string_view text) override;
    void LimitOctetText(int /*field*/, int /*maxChars*/) override {}
    bool IsClearAfterSetChecked() const override { return m_clearAfterSet; }
    void SetClearAfterSetChecked(bool checked) override { m_clearAfterSet = checked; }
    bool IsIpAddressBlank() const override { return !m_ip.has_value(); }
    std::array<std::uint8_t, 4> IpAddress() const override;
    void ClearIpAddress() override { m_ip.reset(); }
    void SetFocusTo(int /*controlId*/) override {}
    void PostFocusNext() override {}
    void EnableSet(bool enable) override { m_setEnabled = enable; }
    void OpenUrl(std::string_view /*address*/) override {}
    void ShowAboutBox() override {}
    void EndDialog(int /*result*/) override {}

private:
    // StatusListView
    void AppendLine(std::string_view text) override;
    int LineCount() const override { return m_lineCount; }
    void SetTopIndex(int /*index*/) override {}
    void RepaintNow() override { std::fflush(m_out); }

    // MessageBoxes
    BoxResult Show(std::string_view text, BoxStyle style) override;

    std::FILE* m_out;
    std::FILE* m_err;
    std::array<std::string, 6> m_octets;
    std::optional<std::array<std::uint8_t, 4>> m_ip;
    bool m_clearAfterSet = false;
    bool m_setEnabled = true; // as in the dialog's template
    int m_lineCount = 0;
    std::string m_lastLine;
};
