/*
 * Shows the devices a finder reports in a list and turns the user's selection into picks for the
 * caller. Commands and list notices go from the dialog procedure to the finder, which answers
 * through ShowRows, ShowState and EnableRefresh. A search ends on a worker, whose news is posted
 * to the window's queue and handled on the window's own thread. Closing only hides the window, so
 * its rows remain for the next showing. The list and m_rowMacs are rebuilt together, so that an
 * index means the same device in both.
 */
#include "ui/win/device_window.h"

#include "base/wide_text_win.h"
#include "ui/win/dialog_template.h"
#include "ui/win/resource_numbers.h"

#include <commctrl.h>

#include <set>

namespace {

// The finder's worker posts this when a search has ended; wParam and lParam unused.
constexpr UINT kFinderNewsMessage = WM_APP + 1;
// The entries of a row's context menu.
constexpr UINT kUseCommand = 1;
constexpr UINT kOpenPageCommand = 2;
// Column widths in dialog units, as the template's sizes are given.
constexpr int kColumnWidths[kDeviceColumnCount] = {70, 90, 60, 65, 60, 40, 45, 120};

HWND Item(HWND window, int id) {
    return GetDlgItem(window, id);
}

} // namespace

Win32DeviceWindow::Win32DeviceWindow(DeviceSearch& search, const MakerRegistry& makers,
                                     std::function<void(const DevicePick&)> onPick,
                                     std::function<void(const std::string&)> openPage)
    : m_onPick(std::move(onPick)), m_openPage(std::move(openPage)),
      m_finder(std::make_unique<CDeviceFinder>(*this, search, makers)) {}

Win32DeviceWindow::~Win32DeviceWindow() {
    // This must come before DestroyWindow: a worker still searching posts to m_window when it
    // ends, so the handle has to outlive it.
    m_finder.reset(); // waits for a search under way; its news is then dropped with the window
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

bool Win32DeviceWindow::Create(HWND owner, HMODULE resources) {
    m_window = CreateModelessDialog(resources, IDD_DEVICES, owner, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
    return m_window != nullptr;
}

void Win32DeviceWindow::ShowAndSearch() {
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    // Only the first showing starts a search; later ones bring back the rows as they were, and
    // Refresh searches again.
    if (!m_searched) {
        m_searched = true;
        m_finder->Refresh();
    }
}

void Win32DeviceWindow::OfferBatch(std::function<void(std::vector<BatchPick>)> onSetSelected) {
    m_onSetSelected = std::move(onSetSelected);
    // The button exists only once Create has made the window, and WM_INITDIALOG hides it, so this
    // call has to follow Create.
    ShowWindow(Item(m_window, IDC_DEVICE_SET_SELECTED), SW_SHOW);
}

INT_PTR CALLBACK Win32DeviceWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        // WM_INITDIALOG arrives while Create is still waiting for its handle, and the handler
        // below already needs m_window to fill the list.
        reinterpret_cast<Win32DeviceWindow*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<Win32DeviceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object stored yet and
    // get the default handling.
    return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32DeviceWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitList();
        EnableWindow(Item(m_window, IDC_DEVICE_USE), FALSE);
        EnableWindow(Item(m_window, IDC_DEVICE_SET_SELECTED), FALSE);
        ShowWindow(Item(m_window, IDC_DEVICE_SET_SELECTED), SW_HIDE); // until a batch is offered
        return TRUE;
    case kFinderNewsMessage:
        // The finder is null from the moment the destructor resets it until the window is gone.
        if (m_finder) {
            m_finder->OnNews();
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DEVICE_FILTER:
            // The edit control reports focus changes and other events under the same id, and only
            // a change of text should filter again. The buffer takes 255 characters and the
            // terminator; longer text is cut there.
            if (HIWORD(wParam) == EN_CHANGE && m_finder) {
                wchar_t text[256] = {};
                GetWindowTextW(Item(m_window, IDC_DEVICE_FILTER), text, 256);
                m_finder->SetFilter(Utf8FromWide(text));
            }
            return TRUE;
        case IDC_DEVICE_REFRESH:
            m_finder->Refresh();
            return TRUE;
        case IDOK: // Enter: the default button's command
        case IDC_DEVICE_USE:
            UseSelected();
            return TRUE;
        case IDC_DEVICE_SET_SELECTED:
            SetSelected();
            return TRUE;
        case IDCANCEL: // Esc and the close box
        case IDC_DEVICE_CLOSE:
            ShowWindow(m_window, SW_HIDE);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == Item(m_window, IDC_DEVICE_LIST)) {
            // The casts keep the sign: screen coordinates are negative on a monitor left of or
            // above the main one. The keyboard's menu key sends 0xFFFF in both halves, which
            // becomes -1, -1, the value ShowRowMenu tests for.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ShowRowMenu(at);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR Win32DeviceWindow::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_DEVICE_LIST) {
        return FALSE;
    }
    switch (header.code) {
    case LVN_COLUMNCLICK:
        // The clicked column's index is taken as a DeviceColumn, so the enumerators must stand in
        // the order of the list's columns.
        m_finder->SortBy(
            static_cast<DeviceColumn>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem));
        return TRUE;
    case LVN_ITEMCHANGED: {
        // The notice concerns one row, which may be losing its selection while others keep theirs,
        // so the buttons follow the selection of the whole list.
        const BOOL any = SelectedRow() >= 0 ? TRUE : FALSE;
        EnableWindow(Item(m_window, IDC_DEVICE_USE), any);
        EnableWindow(Item(m_window, IDC_DEVICE_SET_SELECTED), any);
        return TRUE;
    }
    case NM_DBLCLK:
        UseSelected();
        return TRUE;
    case LVN_KEYDOWN:
        // Ctrl+A selects every row, as in the Qt window and Explorer: the list view itself
        // extends a selection only with Shift and Ctrl+Space.
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == 'A' &&
            GetKeyState(VK_CONTROL) < 0) {
            // Index -1 applies the state to every row at once.
            ListView_SetItemState(header.hwndFrom, -1, LVIS_SELECTED, LVIS_SELECTED);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void Win32DeviceWindow::InitList() {
    AddListColumns(m_window, Item(m_window, IDC_DEVICE_LIST), kDeviceColumnTitles, kColumnWidths);
}

// Rebuilds the list and carries selection and focus over by MAC address, since a device's index
// may change. Both are gathered before m_rowMacs is cleared, as it still describes the old rows.
// With A, B, C shown and B selected, new rows C, A, B leave row 2 selected; a device that is no
// longer listed loses its selection.
void Win32DeviceWindow::ShowRows(std::span<const DeviceRow> rows) {
    HWND list = Item(m_window, IDC_DEVICE_LIST);
    // The same devices stay selected, and the focused one focused, when the rows change under
    // them: devices heard meanwhile must not undo a selection of several.
    std::set<MacAddress> selected;
    for (int r = SelectedRow(); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(r) < m_rowMacs.size()) {
            selected.insert(m_rowMacs[static_cast<std::size_t>(r)]);
        }
    }
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    const std::optional<MacAddress> focusedMac =
        focused >= 0 && static_cast<std::size_t>(focused) < m_rowMacs.size()
            ? std::optional(m_rowMacs[static_cast<std::size_t>(focused)])
            : std::nullopt;
    m_rowMacs.clear();
    // Drawing stays off while the rows are replaced, so the list does not flicker; it must be
    // turned on again on every way out, which is why the loop below breaks rather than returns.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int at = ShowListRow(list, static_cast<int>(r), rows[r].cells, true);
        if (at < 0) {
            break; // out of memory: the rows shown so far stay, matched by m_rowMacs
        }
        // Added only after the list has taken the row, which keeps both the same length.
        m_rowMacs.push_back(rows[r].device.mac);
        const UINT state = (selected.contains(rows[r].device.mac) ? LVIS_SELECTED : 0U) |
                           (focusedMac == rows[r].device.mac ? LVIS_FOCUSED : 0U);
        if (state != 0) {
            ListView_SetItemState(list, at, state, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Win32DeviceWindow::ShowState(std::string_view text) {
    SetDlgItemTextW(m_window, IDC_DEVICE_STATE, WideFromUtf8(text).c_str());
}

void Win32DeviceWindow::EnableRefresh(bool enable) {
    EnableWindow(Item(m_window, IDC_DEVICE_REFRESH), enable ? TRUE : FALSE);
}

void Win32DeviceWindow::PostFinderNews() {
    // Posting returns at once. A worker that sent the message instead would wait for the window's
    // thread, while the destructor on that thread waits for the worker, and neither would go on.
    PostMessageW(m_window, kFinderNewsMessage, 0, 0);
}

int Win32DeviceWindow::SelectedRow() const {
    return ListView_GetNextItem(Item(m_window, IDC_DEVICE_LIST), -1, LVNI_SELECTED);
}

void Win32DeviceWindow::UseSelected() {
    // With several rows selected, the topmost one is used.
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    if (const std::optional<DevicePick> pick = m_finder->Pick(static_cast<std::size_t>(row))) {
        m_onPick(*pick);
    }
}

void Win32DeviceWindow::SetSelected() {
    if (!m_onSetSelected) {
        return;
    }
    HWND list = Item(m_window, IDC_DEVICE_LIST);
    const std::span<const DeviceRow> rows = m_finder->Rows();
    std::vector<BatchPick> picks;
    // Walks the selection from the top: each call looks below row r and gives -1 after the last
    // one, so the picks come in list order.
    for (int r = SelectedRow(); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(r) < rows.size()) {
            const HeardDevice& device = rows[static_cast<std::size_t>(r)].device;
            picks.push_back({device.mac, device.address});
        }
    }
    // The caller is never handed an empty batch.
    if (!picks.empty()) {
        m_onSetSelected(std::move(picks));
    }
}

void Win32DeviceWindow::ShowRowMenu(POINT at) {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    HWND list = Item(m_window, IDC_DEVICE_LIST);
    if (at.x == -1 && at.y == -1) { // from the keyboard: at the selected row
        RECT bounds{};
        ListView_GetItemRect(list, row, &bounds, LVIR_LABEL);
        at = {bounds.left, bounds.bottom};
        ClientToScreen(list, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    AppendMenuW(menu, MF_STRING, kUseCommand, L"&Use");
    // The address is copied before the menu opens. The menu runs its own message loop, in which
    // finder news can replace the rows, yet the page opened is still the one the entry named.
    const std::optional<std::string> page = m_finder->PageOf(static_cast<std::size_t>(row));
    if (page) {
        AppendMenuW(menu, MF_STRING, kOpenPageCommand, WideFromUtf8("&Open " + *page).c_str());
    }
    // TPM_RETURNCMD makes the call return the entry's number instead of posting WM_COMMAND.
    // Dismissing the menu gives 0, so no entry may use that number.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_window, nullptr));
    DestroyMenu(menu);
    if (chosen == kUseCommand) {
        UseSelected();
    } else if (chosen == kOpenPageCommand && page) {
        m_openPage(*page);
    }
}
