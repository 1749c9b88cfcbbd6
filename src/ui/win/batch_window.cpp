#include "ui/win/batch_window.h"

#include "base/message_box.h"
#include "base/shown_text.h"
#include "base/system_message_win.h"
#include "base/wide_text_win.h"
#include "ui/win/dialog_template.h"
#include "ui/win/resource_numbers.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>

namespace {

// The batch's workers post this when devices have changed or the batch has ended; wParam and
// lParam unused.
constexpr UINT kBatchNewsMessage = WM_APP + 1;
// Column widths in dialog units, as the template's sizes are given: together within the list,
// so that no scroll bar hides the last row.
constexpr int kColumnWidths[kBatchColumnCount] = {70, 60, 60, 110, 35};
// Room for a long path name in the file dialogs.
constexpr DWORD kPathRoom = 32768;

HWND Item(HWND window, int id) {
    return GetDlgItem(window, id);
}

std::optional<std::wstring> Chosen(BOOL accepted, const std::wstring& buffer) {
    if (accepted == FALSE) {
        return std::nullopt; // cancelled, or the dialog failed: nothing is read or written
    }
    return std::wstring(buffer.c_str());
}

// The file name at the end of `path`, as shown text.
std::string ShownFileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return ShownText(Utf8FromWide(slash == std::wstring::npos ? path : path.substr(slash + 1)));
}

// `path` as the C library's narrow file functions take it: in the system's code page, or, when
// a character of it has no place there, as the file's short name, which has none such (short
// names, where the volume makes them, are plain ASCII).
std::string NarrowPath(const std::wstring& path) {
    if (GetACP() == CP_UTF8) { // the system set to take UTF-8 everywhere
        return Utf8FromWide(path);
    }
    BOOL lossy = FALSE;
    const auto convert = [&lossy](const std::wstring& wide) {
        const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1,
                                             nullptr, 0, nullptr, &lossy);
        std::string narrow(static_cast<std::size_t>(std::max(size, 1)), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, narrow.data(), size,
                            nullptr, &lossy);
        narrow.resize(std::strlen(narrow.c_str()));
        return narrow;
    };
    std::string narrow = convert(path);
    if (lossy == FALSE) {
        return narrow;
    }
    std::wstring shortPath(kPathRoom, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), kPathRoom);
    if (length == 0 || length >= kPathRoom) {
        return narrow; // opening it fails, and the reading says so
    }
    shortPath.resize(length);
    return convert(shortPath);
}

// Writes `text` to the file `path`, replacing it; the system's reason when it cannot be.
std::string WriteWholeFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return SystemMessage(GetLastError());
    }
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                                   nullptr) != FALSE &&
                       written == text.size();
    const DWORD writeError = GetLastError();
    const bool closed = CloseHandle(file) != FALSE;
    if (!wrote) {
        return SystemMessage(writeError);
    }
    return closed ? std::string() : SystemMessage(GetLastError());
}

} // namespace

std::optional<std::wstring> SystemBatchFiles::ListToImport(HWND owner) {
    std::wstring path(kPathRoom, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Lists of devices (*.csv, *.txt)\0*.csv;*.txt\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathRoom;
    dialog.lpstrTitle = L"Import a list of devices";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return Chosen(GetOpenFileNameW(&dialog), path);
}

std::optional<std::wstring> SystemBatchFiles::ExportTo(HWND owner) {
    std::wstring path(kPathRoom, L'\0');
    constexpr std::wstring_view kName = L"outcomes.csv";
    std::copy(kName.begin(), kName.end(), path.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter =
        L"CSV (*.csv)\0*.csv\0JSON, as quillon-cli --json writes it (*.json)\0*.json\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathRoom;
    dialog.lpstrTitle = L"Export the outcomes";
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return Chosen(GetSaveFileNameW(&dialog), path);
}

Win32BatchWindow::Win32BatchWindow(BatchSession& session, MessageBoxes& boxes,
                                   Win32BatchFiles& files, int jobs)
    : m_boxes(boxes), m_files(files),
      m_batch(std::make_unique<CDeviceBatch>(*this, session, jobs)) {}

Win32BatchWindow::~Win32BatchWindow() {
    // A batch under way ends as the window goes (WM_DESTROY); the news its workers posted goes
    // with the window.
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
    m_batch->End(); // when the window could not be made, or was never shown
    m_batch.reset();
}

bool Win32BatchWindow::Create(HWND owner, HMODULE resources) {
    m_window = CreateModelessDialog(resources, IDD_BATCH, owner, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
    return m_window != nullptr;
}

void Win32BatchWindow::ShowPicks(std::vector<BatchPick> picks) {
    if (!m_batch->Running()) {
        m_batch->SetPicks(std::move(picks));
        m_batch->SetFirstAddress(FirstAddressText());
    }
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    FocusControl(m_batch->Running() ? IDC_BATCH_STOP : IDC_BATCH_FIRST);
}

INT_PTR CALLBACK Win32BatchWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        reinterpret_cast<Win32BatchWindow*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<Win32BatchWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32BatchWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        InitControls();
        return TRUE;
    case kBatchNewsMessage:
        if (m_batch) {
            m_batch->OnNews();
        }
        return TRUE;
    case WM_DESTROY:
        // Destroyed with its owner, before the owner hears of it: the batch ends cleanly now,
        // while its rows are still there to show the end.
        if (m_batch) {
            m_batch->End();
        }
        return FALSE;
    case WM_NCDESTROY:
        m_window = nullptr;
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BATCH_FIRST:
            if (HIWORD(wParam) == EN_CHANGE && m_batch && !m_batch->Running()) {
                m_batch->SetFirstAddress(FirstAddressText());
            }
            return TRUE;
        case IDC_BATCH_IMPORT:
            Import();
            return TRUE;
        case IDOK: // Enter: the default button's command
        case IDC_BATCH_SET_ALL:
            m_batch->SetAll();
            return TRUE;
        case IDC_BATCH_STOP:
            m_batch->Stop();
            return TRUE;
        case IDC_BATCH_EXPORT:
            Export();
            return TRUE;
        case IDCANCEL: // Esc and the close box
        case IDC_BATCH_CLOSE:
            ShowWindow(m_window, SW_HIDE);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

void Win32BatchWindow::InitControls() {
    AddListColumns(m_window, Item(m_window, IDC_BATCH_LIST), kBatchColumnTitles, kColumnWidths);
    // Shown in the empty field (a themed edit control's cue banner), as the Qt window does.
    SendMessageW(Item(m_window, IDC_BATCH_FIRST), EM_SETCUEBANNER, FALSE,
                 reinterpret_cast<LPARAM>(L"each device's own address"));
    SendMessageW(Item(m_window, IDC_BATCH_FIRST), EM_SETLIMITTEXT, 64, 0);
    EnableWindow(Item(m_window, IDC_BATCH_STOP), FALSE);
    EnableWindow(Item(m_window, IDC_BATCH_EXPORT), FALSE);
}

std::string Win32BatchWindow::FirstAddressText() const {
    wchar_t text[128] = {};
    GetDlgItemTextW(m_window, IDC_BATCH_FIRST, text, 128);
    return Utf8FromWide(text);
}

void Win32BatchWindow::ShowBatchRows(std::span<const BatchRow> rows) {
    // New devices, or a new run: outcomes to export only once it has ended.
    EnableWindow(Item(m_window, IDC_BATCH_EXPORT),
                 m_batch && !m_batch->Running() && m_batch->HasOutcomes() ? TRUE : FALSE);
    HWND list = Item(m_window, IDC_BATCH_LIST);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ShowListRow(list, static_cast<int>(r), rows[r], true);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Win32BatchWindow::ShowBatchRow(std::size_t index, const BatchRow& row) {
    ShowListRow(Item(m_window, IDC_BATCH_LIST), static_cast<int>(index), row, false);
}

void Win32BatchWindow::ShowBatchState(std::string_view text) {
    SetDlgItemTextW(m_window, IDC_BATCH_STATE, WideFromUtf8(text).c_str());
}

void Win32BatchWindow::ShowBatchMistakes(std::span<const std::string> mistakes) {
    std::string text;
    for (const std::string& mistake : mistakes) {
        text += (text.empty() ? "" : "\n") + mistake;
    }
    m_boxes.Show(text, kWarningBox);
}

void Win32BatchWindow::EnableBatchControls(bool running) {
    // The focus leaves a control before it is disabled under it: to Stop while the batch
    // runs, back to Set all from Stop when it has ended.
    HWND focus = GetFocus();
    if (running) {
        EnableWindow(Item(m_window, IDC_BATCH_STOP), TRUE);
        FocusControl(IDC_BATCH_STOP);
    } else if (focus == Item(m_window, IDC_BATCH_STOP)) {
        EnableWindow(Item(m_window, IDC_BATCH_SET_ALL), TRUE);
        FocusControl(IDC_BATCH_SET_ALL);
    }
    const BOOL idle = running ? FALSE : TRUE;
    EnableWindow(Item(m_window, IDC_BATCH_FIRST), idle);
    EnableWindow(Item(m_window, IDC_BATCH_IMPORT), idle);
    EnableWindow(Item(m_window, IDC_BATCH_SET_ALL), idle);
    EnableWindow(Item(m_window, IDC_BATCH_STOP), running ? TRUE : FALSE);
    EnableWindow(Item(m_window, IDC_BATCH_EXPORT),
                 !running && m_batch->HasOutcomes() ? TRUE : FALSE);
}

void Win32BatchWindow::PostBatchNews() {
    // From the batch's workers: the window's own thread takes it from its queue.
    PostMessageW(m_window, kBatchNewsMessage, 0, 0);
}

void Win32BatchWindow::FocusControl(int id) {
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(m_window, id)), TRUE);
}

void Win32BatchWindow::Import() {
    const std::optional<std::wstring> path = m_files.ListToImport(m_window);
    if (!path) {
        return;
    }
    m_batch->Import(NarrowPath(*path), ShownFileName(*path));
}

void Win32BatchWindow::Export() {
    const std::optional<std::wstring> path = m_files.ExportTo(m_window);
    if (!path) {
        return;
    }
    // Written here rather than by CDeviceBatch::Export: a wide name reaches every file.
    const std::string text = m_batch->ExportText(Utf8FromWide(*path));
    if (const std::string error = WriteWholeFile(*path, text); !error.empty()) {
        m_boxes.Show("The outcomes could not be written to " + ShownText(Utf8FromWide(*path)) +
                         ": " + error,
                     kWarningBox);
    }
}
