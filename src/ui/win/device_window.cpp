#include "ui/win/device_window.h"

#include "base/wide_text_win.h"
#include "ui/win/resource_numbers.h"

#include <commctrl.h>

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
    m_finder.reset(); // waits for a search under way; its news is then dropped with the window
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

bool Win32DeviceWindow::Create(HWND owner, HMODULE resources) {
    // The template is taken from `resources`, the window made for this program's own instance:
    // a module loaded only for its resources (as a test loads quillon.exe) makes no windows.
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(IDD_DEVICES), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(resources, found) : nullptr;
    const auto* dialog =
        static_cast<const DLGTEMPLATE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (dialog == nullptr) {
        return false;
    }
    m_window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    return m_window != nullptr;
}

void Win32DeviceWindow::ShowAndSearch() {
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    if (!m_searched) {
        m_searched = true;
        m_finder->Refresh();
    }
}

INT_PTR CALLBACK Win32DeviceWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        reinterpret_cast<Win32DeviceWindow*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<Win32DeviceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32DeviceWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitList();
        EnableWindow(Item(m_window, IDC_DEVICE_USE), FALSE);
        return TRUE;
    case kFinderNewsMessage:
        if (m_finder) {
            m_finder->OnNews();
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DEVICE_FILTER:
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
        m_finder->SortBy(
            static_cast<DeviceColumn>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem));
        return TRUE;
    case LVN_ITEMCHANGED:
        EnableWindow(Item(m_window, IDC_DEVICE_USE), SelectedRow() >= 0 ? TRUE : FALSE);
        return TRUE;
    case NM_DBLCLK:
        UseSelected();
        return TRUE;
    default:
        return FALSE;
    }
}

void Win32DeviceWindow::InitList() {
    HWND list = Item(m_window, IDC_DEVICE_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (std::size_t c = 0; c < kDeviceColumnCount; ++c) {
        RECT width{0, 0, kColumnWidths[c], 0};
        MapDialogRect(m_window, &width);
        std::wstring title = WideFromUtf8(kDeviceColumnTitles[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = title.data();
        column.cx = width.right;
        column.iSubItem = static_cast<int>(c);
        ListView_InsertColumn(list, static_cast<int>(c), &column);
    }
}

void Win32DeviceWindow::ShowRows(std::span<const DeviceRow> rows) {
    HWND list = Item(m_window, IDC_DEVICE_LIST);
    // The same device stays selected when the rows change under it: found again by its MAC,
    // the first column.
    const int current = SelectedRow();
    wchar_t macText[32] = {};
    if (current >= 0) {
        ListView_GetItemText(list, current, 0, macText, 32);
    }
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::wstring first = WideFromUtf8(rows[r].cells[0]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(r);
        item.pszText = first.data();
        const int at = ListView_InsertItem(list, &item);
        for (std::size_t c = 1; c < kDeviceColumnCount; ++c) {
            std::wstring text = WideFromUtf8(rows[r].cells[c]);
            ListView_SetItemText(list, at, static_cast<int>(c), text.data());
        }
        if (current >= 0 && WideFromUtf8(rows[r].cells[0]) == macText) {
            ListView_SetItemState(list, at, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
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
    PostMessageW(m_window, kFinderNewsMessage, 0, 0);
}

int Win32DeviceWindow::SelectedRow() const {
    return ListView_GetNextItem(Item(m_window, IDC_DEVICE_LIST), -1, LVNI_SELECTED);
}

void Win32DeviceWindow::UseSelected() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    if (const std::optional<DevicePick> pick = m_finder->Pick(static_cast<std::size_t>(row))) {
        m_onPick(*pick);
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
    const std::optional<std::string> page = m_finder->PageOf(static_cast<std::size_t>(row));
    if (page) {
        AppendMenuW(menu, MF_STRING, kOpenPageCommand, WideFromUtf8("&Open " + *page).c_str());
    }
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_window, nullptr));
    DestroyMenu(menu);
    if (chosen == kUseCommand) {
        UseSelected();
    } else if (chosen == kOpenPageCommand && page) {
        m_openPage(*page);
    }
}
