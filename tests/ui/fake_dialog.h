#pragma once

#include "assign/status_log.h"
#include "base/message_box.h"
#include "base/status_sink.h"
#include "fake_system_services.h"
#include "ui/dialog_window.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Message boxes that never block: each is recorded, answered from a script (No for a Yes/No
// box once the script is exhausted), and may run a probe that looks at the window meanwhile.
class RecordingBoxes final : public MessageBoxes {
public:
    std::vector<std::string> texts;
    std::vector<BoxStyle> styles;
    std::deque<BoxResult> answers;
    std::function<void(std::string_view)> onShow;

    BoxResult Show(std::string_view text, BoxStyle style) override;
};

// Holds a run's worker where it calls in (a series of echoes, say) until the test lets it go,
// so that the test sees the window while the run is under way there.
class RunGate {
public:
    // On the worker: says it is here, and waits to be let go.
    void Arrive() {
        std::unique_lock lock(m_lock);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // On the test's thread: waits until the worker is held.
    void AwaitArrival() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_arrived; });
    }
    void Open() {
        const std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};

// A window without a toolkit: it keeps the controls' state and records, in one sequence,
// everything the dialog does to it. A posted focus move is only recorded, never performed.
// News a run posts from its worker is counted, for the test's thread (the window's) to take.
class FakeDialogWindow final : public DialogWindow, public StatusListView {
public:
    FakeDialogWindow();

    // Script.
    bool hasSystemMenu = true;
    int visibleLines = 10;

    // Controls.
    std::array<std::string, 6> octets;
    std::array<int, 6> limits{};
    bool clearChecked = false;
    bool ipBlank = true;
    std::array<std::uint8_t, 4> ip{};
    bool setEnabled = true;
    int focus = 0;
    std::vector<std::string> lines;
    std::vector<MenuEntry> submenu; // the one submenu, as the dialog last marked it
    int topIndex = 0;
    int endResult = 0;

    // Record.
    std::vector<std::string> events;
    RecordingBoxes boxes; // each box is also an event

    bool AppendSystemMenuEntry(unsigned commandId, std::string_view text) override;
    bool InsertSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    bool ReplaceSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) override;
    void CheckSystemMenuEntry(unsigned commandId, bool checked) override;
    void SetWindowIcons() override { events.push_back("icons"); }
    int InitStatusList() override;
    StatusListView& StatusList() override { return *this; }
    MessageBoxes& Boxes() override { return boxes; }
    std::string OctetText(int field) const override { return octets.at(Index(field)); }
    int OctetLength(int field) const override;
    void SetOctetText(int field, std::string_view text) override;
    void LimitOctetText(int field, int maxChars) override { limits.at(Index(field)) = maxChars; }
    bool IsClearAfterSetChecked() const override { return clearChecked; }
    void SetClearAfterSetChecked(bool checked) override;
    bool IsIpAddressBlank() const override { return ipBlank; }
    std::array<std::uint8_t, 4> IpAddress() const override { return ip; }
    void ClearIpAddress() override;
    void SetIpAddress(const std::array<std::uint8_t, 4>& address) override;
    void SetFocusTo(int controlId) override;
    void PostFocusNext() override { events.push_back("post focus next"); }
    void EnableSet(bool enable) override;
    void OpenUrl(std::string_view address) override {
        events.push_back("open " + std::string(address));
    }
    void ShowAboutBox() override { events.push_back("about box"); }
    void EndDialog(int result) override;
    void PostRunNews() override;

    // Waits until a run has posted news not taken yet, and takes it all.
    void TakeRunNews();

    void AppendLine(std::string_view text) override;
    int LineCount() const override { return static_cast<int>(lines.size()); }
    void SetTopIndex(int index) override { topIndex = index; }
    void RepaintNow() override {}

    // Events that start with `prefix`.
    std::vector<std::string> EventsStartingWith(std::string_view prefix) const;

private:
    static std::size_t Index(int field) { return static_cast<std::size_t>(field); }

    std::mutex m_newsLock;
    std::condition_variable m_newsPosted;
    int m_news = 0; // posts not taken yet
};
