/*
 * Stands in for a real window and its message boxes. Calls that change the window mostly update a
 * public field and append a line to one event list, so a test can check both the state reached and
 * the order of steps; boxes join that list through a callback set in the constructor. Only the run
 * news crosses threads: a worker posts it under a lock and the test's thread waits for it. The
 * other state has no lock here.
 */
#include "fake_dialog.h"

BoxResult RecordingBoxes::Show(std::string_view text, BoxStyle style) {
    texts.emplace_back(text);
    styles.push_back(style);
    // Runs before the script is read, so a probe can still queue the answer to this very box.
    if (onShow) {
        onShow(text);
    }
    // A box with only OK uses up no scripted answer, so `answers` lists replies to the other boxes
    // alone.
    if (style.buttons == BoxButtons::Ok) {
        return BoxResult::Ok;
    }
    if (answers.empty()) {
        return BoxResult::No;
    }
    const BoxResult answer = answers.front();
    answers.pop_front();
    return answer;
}

FakeDialogWindow::FakeDialogWindow() {
    // A test that sets its own `onShow` replaces this one, and boxes then leave no event.
    boxes.onShow = [this](std::string_view text) { events.push_back("box " + std::string(text)); };
}

bool FakeDialogWindow::AppendSystemMenuEntry(unsigned commandId, std::string_view text) {
    if (!hasSystemMenu) {
        return false;
    }
    events.push_back("menu separator");
    events.push_back("menu " + std::to_string(commandId) + " " + std::string(text));
    return true;
}

bool FakeDialogWindow::InsertSystemSubmenu(std::string_view title,
                                           std::span<const MenuEntry> entries) {
    if (!hasSystemMenu) {
        return false;
    }
    events.push_back("submenu " + std::string(title));
    for (const MenuEntry& entry : entries) {
        events.push_back("submenu " + std::to_string(entry.commandId) + " " + entry.text +
                         (entry.checked ? " [x]" : " [ ]"));
    }
    submenu.assign(entries.begin(), entries.end());
    return true;
}

bool FakeDialogWindow::ReplaceSystemSubmenu(std::string_view title,
                                            std::span<const MenuEntry> entries) {
    if (!hasSystemMenu) {
        return false;
    }
    events.push_back("replace submenu " + std::string(title));
    submenu.assign(entries.begin(), entries.end());
    return true;
}

void FakeDialogWindow::CheckSystemMenuEntry(unsigned commandId, bool checked) {
    // Recorded even when no entry has this id. Other entries keep their marks, so moving a mark
    // takes two calls.
    events.push_back("mark " + std::to_string(commandId) + (checked ? " [x]" : " [ ]"));
    for (MenuEntry& entry : submenu) {
        if (entry.commandId == commandId) {
            entry.checked = checked;
        }
    }
}

int FakeDialogWindow::InitStatusList() {
    events.push_back("init list");
    lines.clear();
    return visibleLines;
}

int FakeDialogWindow::OctetLength(int field) const {
    // Characters of the UTF-8 text: every byte that does not continue a sequence.
    int characters = 0;
    for (const char byte : octets.at(Index(field))) {
        // Continuation bytes have the form 10xxxxxx. "é" is C3 A9: C3 masks to C0 and counts, A9
        // masks to 80 and does not, giving 1.
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters;
}

void FakeDialogWindow::SetOctetText(int field, std::string_view text) {
    // A negative field becomes a huge index, so at() throws instead of writing out of bounds.
    octets.at(Index(field)) = text;
    events.push_back("octet " + std::to_string(field) + " = '" + std::string(text) + "'");
}

void FakeDialogWindow::SetClearAfterSetChecked(bool checked) {
    clearChecked = checked;
    events.push_back(checked ? "check" : "uncheck");
}

void FakeDialogWindow::ClearIpAddress() {
    // The address is zeroed too, so only this flag tells a blank field from 0.0.0.0.
    ipBlank = true;
    ip = {};
    events.push_back("clear ip");
}

void FakeDialogWindow::SetIpAddress(const std::array<std::uint8_t, 4>& address) {
    ipBlank = false;
    ip = address;
    events.push_back("set ip");
}

void FakeDialogWindow::SetFocusTo(int controlId) {
    focus = controlId;
    events.push_back("focus " + std::to_string(controlId));
}

void FakeDialogWindow::EnableSet(bool enable) {
    setEnabled = enable;
    events.push_back(enable ? "enable Set" : "disable Set");
}

void FakeDialogWindow::EndDialog(int result) {
    endResult = result;
    events.push_back("end " + std::to_string(result));
}

void FakeDialogWindow::PostRunNews() {
    {
        const std::lock_guard lock(m_newsLock);
        ++m_news;
    }
    m_newsPosted.notify_all();
}

void FakeDialogWindow::TakeRunNews() {
    std::unique_lock lock(m_newsLock);
    // The count keeps news posted before the wait began, so an early post is not lost.
    m_newsPosted.wait(lock, [this] { return m_news > 0; });
    // Three posts before this call are taken as one; a second call then blocks until another post.
    m_news = 0;
}

void FakeDialogWindow::AppendLine(std::string_view text) {
    lines.emplace_back(text);
    events.push_back("line " + std::string(text));
}

std::vector<std::string> FakeDialogWindow::EventsStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : events) {
        if (event.rfind(prefix, 0) == 0) {
            found.push_back(event);
        }
    }
    return found;
}
