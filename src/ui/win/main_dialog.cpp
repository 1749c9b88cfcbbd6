#include "ui/win/main_dialog.h"

#include "base/wide_text_win.h"
#include "net/interface_changes_win.h"
#include "net/maker_registry.h"
#include "ui/adapter_menu.h"
#include "ui/assign_dlg.h"
#include "ui/dialog_ids.h"
#include "ui/win/about_box.h"
#include "ui/win/batch_window.h"
#include "ui/win/device_window.h"
#include "ui/win/message_boxes.h"
#include "ui/win/resource_numbers.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Posted by the interface notifications' thread: the adapters are to be read afresh.
constexpr UINT kAdaptersChangedMessage = WM_APP + 1;
// Posted by an assignment's worker: it has news for the window (CAssignDlg::OnRunNews).
constexpr UINT kRunNewsMessage = WM_APP + 2;

// Space the list box leaves before an item's text, and after it so the last character shows.
constexpr int kListTextMargin = 4;

// The status list's font: "Courier New", a 14-pixel character cell.
HFONT CreateStatusListFont() {
    return CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Courier New");
}

// The text on the clipboard; nothing when there is none or it cannot be read.
std::wstring ClipboardText(HWND owner) {
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) == FALSE || OpenClipboard(owner) == FALSE) {
        return {};
    }
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data)); chars != nullptr) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

} // namespace

Win32MainDialog::Win32MainDialog(Win32MessageBoxes& boxes)
    : m_boxes(boxes),
      m_icon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIcon))) {}

Win32MainDialog::~Win32MainDialog() {
    if (m_listFont != nullptr) {
        DeleteObject(m_listFont);
    }
}

int Win32MainDialog::DoModal() {
    m_modal = {};
    m_appendedAt = -1;
    HWND window =
        CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainDialogTemplate),
                           nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
    if (window == nullptr) {
        return -1;
    }
    const int result = RunModalLoop(window, nullptr, m_modal, [this] { m_dlg->OnHelp(); });
    m_boxes.SetOwner(nullptr);
    m_window = nullptr;
    return result;
}

INT_PTR CALLBACK Win32MainDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        reinterpret_cast<Win32MainDialog*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<Win32MainDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32MainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        m_boxes.SetOwner(m_window);
        for (int field = 0; field < kOctetFieldCount; ++field) {
            SetWindowSubclass(OctetField(field), OctetFieldProc, static_cast<UINT_PTR>(field),
                              reinterpret_cast<DWORD_PTR>(this));
        }
        // Without it the list still works; only Ctrl+C in it does nothing.
        (void)SetWindowSubclass(Control(IDC_STATUS_LIST), StatusListProc, 0,
                                reinterpret_cast<DWORD_PTR>(this));
        // True: the dialog manager puts the focus on the first tab stop, the first MAC field.
        const bool focusFirst = m_dlg->OnInitDialog();
        FollowAdapters();
        return focusFirst ? TRUE : FALSE;
    }
    case kRunNewsMessage:
        m_dlg->OnRunNews();
        return TRUE;
    case kAdaptersChangedMessage:
        // Cleared first: a change that comes while the adapters are read posts again.
        m_changePosted = false;
        m_dlg->OnAdaptersChanged();
        return TRUE;
    case WM_DESTROY:
        // Before the window goes: no notification may post to it afterwards. The windows it
        // owns go with their objects here, the device window's search stopped; the batch
        // window has ended its batch cleanly already, as the system destroyed it before this
        // one.
        m_batchWindow.reset();
        m_deviceWindow.reset();
        m_interfaceChanges.reset();
        return FALSE;
    case WM_COMMAND:
        // An entry of a submenu of the system menu may come as a plain menu command (Wine sends
        // it so), which a control's notification never is: no control window, code 0.
        if (lParam == 0 && HIWORD(wParam) == 0 && LOWORD(wParam) >= kAdapterCommandFirst &&
            m_dlg->OnSysCommand(LOWORD(wParam))) {
            return TRUE;
        }
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // Anything but the About command and the Adapters entries takes the default way: Close
        // there reaches the cancel command and so the exit question.
        return m_dlg->OnSysCommand(static_cast<unsigned>(wParam)) ? TRUE : FALSE;
    case WM_PAINT:
        return PaintIconic() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_icon);
    case WM_QUERYENDSESSION:
        // Ending the session now would leave the static ARP entry and the host route behind.
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, m_dlg->Running() ? FALSE : TRUE);
        return TRUE;
    default:
        (void)lParam;
        return FALSE;
    }
}

void Win32MainDialog::FollowAdapters() {
    m_changePosted = false;
    m_interfaceChanges = std::make_unique<InterfaceChanges>([this] {
        if (!m_changePosted.exchange(true)) {
            PostMessageW(m_window, kAdaptersChangedMessage, 0, 0);
        }
    });
    if (!m_interfaceChanges->Watching()) {
        m_interfaceChanges.reset(); // the adapters stay as start-up found them
    }
}

LRESULT CALLBACK Win32MainDialog::OctetFieldProc(HWND field, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR index, DWORD_PTR self) {
    switch (message) {
    case WM_CHAR:
        // Control characters (Backspace, Ctrl+C, Ctrl+V...) keep their editing meaning; of the
        // others only hex digits go in, so that a MAC typed with its separators fills the
        // fields one after the other.
        if (wParam >= 0x20 && !IsOctetCharacter(static_cast<char32_t>(wParam))) {
            return 0;
        }
        break;
    case WM_PASTE:
        // Ctrl+V and the context menu's Paste alike.
        if (reinterpret_cast<Win32MainDialog*>(self)->PasteIntoOctet(static_cast<int>(index))) {
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(field, OctetFieldProc, index);
        break;
    default:
        break;
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

bool Win32MainDialog::PasteIntoOctet(int field) {
    const std::wstring pasted = ClipboardText(m_window);
    if (pasted.empty()) {
        return false; // the edit control's paste finds nothing either
    }
    // The field's text as the paste would leave it, the selection replaced, as the Qt field
    // hands it on: more than a field's digits are spread over the fields from this one on.
    HWND control = OctetField(field);
    std::wstring after = WindowText(control);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    start = (std::min)(start, static_cast<DWORD>(after.size()));
    end = (std::min)((std::max)(start, end), static_cast<DWORD>(after.size()));
    after.replace(start, end - start, pasted);
    if (m_dlg->OnOctetEdited(field, Utf8FromWide(after))) {
        return true;
    }
    // Hex digits that fit the field go in as typed ones would; anything else is refused.
    for (const wchar_t c : pasted) {
        if (!IsOctetCharacter(static_cast<char32_t>(c))) {
            MessageBeep(MB_OK);
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK Win32MainDialog::StatusListProc(HWND list, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR id, DWORD_PTR self) {
    const bool ctrlHeld = GetKeyState(VK_CONTROL) < 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 'C' && ctrlHeld) {
            (void)reinterpret_cast<const Win32MainDialog*>(self)->CopyStatusList();
            return 0;
        }
        break;
    case WM_CHAR:
        // Ctrl+C's character: the list box would take it for a search by first letter.
        if (wParam == 0x03) {
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(list, StatusListProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

bool Win32MainDialog::CopyStatusList() const {
    HWND list = Control(IDC_STATUS_LIST);
    std::wstring text;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length == LB_ERR) {
            continue;
        }
        std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
        const auto copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(line.data()));
        line.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
        text += line;
        text += L"\r\n";
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return false;
    }
    void* locked = GlobalLock(memory);
    if (locked == nullptr) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(locked, text.c_str(), bytes);
    GlobalUnlock(memory);
    if (OpenClipboard(m_window) == FALSE) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once set, the clipboard owns the memory.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!set) {
        GlobalFree(memory);
    }
    CloseClipboard();
    return set;
}

void Win32MainDialog::OnCommand(int controlId, int code) {
    for (int field = 0; field < kOctetFieldCount; ++field) {
        if (controlId == kOctetFieldIds[static_cast<std::size_t>(field)]) {
            if (code == EN_CHANGE) {
                m_dlg->OnChangeOctet(field);
            }
            return;
        }
    }
    if (code != BN_CLICKED) {
        return;
    }
    // During a run too: the run is on its worker, and the exit question stops it.
    switch (controlId) {
    case IDC_SET:
        m_dlg->OnSet();
        break;
    case IDC_CLOSE:
        m_dlg->ConfirmExit();
        break;
    case IDC_HELP_PAGE:
        m_dlg->OpenHelpPage();
        break;
    case IDC_REGISTER_PAGE:
        m_dlg->OpenRegisterPage();
        break;
    case IDOK:
        m_dlg->OnOK();
        break;
    case IDCANCEL:
        m_dlg->OnCancel();
        break;
    default:
        break;
    }
}

bool Win32MainDialog::PaintIconic() {
    if (IsIconic(m_window) == FALSE) {
        return false;
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_window, &paint);
    SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client{};
    GetClientRect(m_window, &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc, x, y, m_icon);
    EndPaint(m_window, &paint);
    return true;
}

HWND Win32MainDialog::Control(int controlId) const {
    return GetDlgItem(m_window, controlId);
}

HWND Win32MainDialog::OctetField(int field) const {
    return Control(kOctetFieldIds.at(static_cast<std::size_t>(field)));
}

bool Win32MainDialog::AppendSystemMenuEntry(unsigned commandId, std::string_view text) {
    HMENU menu = GetSystemMenu(m_window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    const std::wstring entry = WideFromUtf8(text);
    const int separatorAt = GetMenuItemCount(menu);
    if (AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) == FALSE ||
        AppendMenuW(menu, MF_STRING, commandId, entry.c_str()) == FALSE) {
        return false;
    }
    if (m_appendedAt < 0) {
        m_appendedAt = separatorAt;
    }
    return true;
}

bool Win32MainDialog::InsertSystemSubmenu(std::string_view title,
                                          std::span<const MenuEntry> entries) {
    HMENU menu = GetSystemMenu(m_window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    HMENU submenu = CreatePopupMenu();
    if (submenu == nullptr) {
        return false;
    }
    for (const MenuEntry& entry : entries) {
        // An adapter's name is no mnemonic: "&" stands for itself.
        std::wstring text;
        for (const wchar_t c : WideFromUtf8(entry.text)) {
            text += c == L'&' ? std::wstring(L"&&") : std::wstring(1, c);
        }
        if (AppendMenuW(submenu,
                        static_cast<UINT>(MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED)),
                        entry.commandId, text.c_str()) == FALSE) {
            DestroyMenu(submenu);
            return false;
        }
    }
    // Ahead of the entries the program appended, so that About stays last; at the end when
    // there are none. The system menu owns the submenu once it is in.
    const UINT at = m_appendedAt >= 0 ? static_cast<UINT>(m_appendedAt)
                                      : static_cast<UINT>(GetMenuItemCount(menu));
    const std::wstring caption = WideFromUtf8(title);
    if (InsertMenuW(menu, at, MF_BYPOSITION | MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(submenu), caption.c_str()) == FALSE) {
        DestroyMenu(submenu);
        return false;
    }
    InsertMenuW(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    if (m_appendedAt >= 0) {
        m_appendedAt += 2;
    }
    return true;
}

bool Win32MainDialog::ReplaceSystemSubmenu(std::string_view title,
                                           std::span<const MenuEntry> entries) {
    HMENU menu = GetSystemMenu(m_window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    const std::wstring caption = WideFromUtf8(title);
    const int count = GetMenuItemCount(menu);
    for (int at = 0; at < count; ++at) {
        std::wstring text(caption.size() + 2, L'\0');
        const int length = GetMenuStringW(menu, static_cast<UINT>(at), text.data(),
                                          static_cast<int>(text.size()), MF_BYPOSITION);
        if (GetSubMenu(menu, at) == nullptr || length != static_cast<int>(caption.size()) ||
            text.compare(0, caption.size(), caption) != 0) {
            continue;
        }
        // The submenu and the separator in front of it go; InsertSystemSubmenu puts both back
        // at the same place, ahead of the appended entries.
        const bool separatorBefore =
            at > 0 &&
            (GetMenuState(menu, static_cast<UINT>(at - 1), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        DeleteMenu(menu, static_cast<UINT>(at), MF_BYPOSITION); // destroys the submenu
        if (separatorBefore) {
            DeleteMenu(menu, static_cast<UINT>(at - 1), MF_BYPOSITION);
        }
        if (m_appendedAt >= 0) {
            m_appendedAt -= separatorBefore ? 2 : 1;
        }
        break;
    }
    return InsertSystemSubmenu(title, entries);
}

void Win32MainDialog::CheckSystemMenuEntry(unsigned commandId, bool checked) {
    if (HMENU menu = GetSystemMenu(m_window, FALSE); menu != nullptr) {
        CheckMenuItem(menu, commandId,
                      static_cast<UINT>(MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)));
    }
}

void Win32MainDialog::SetWindowIcons() {
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
}

int Win32MainDialog::InitStatusList() {
    HWND list = Control(IDC_STATUS_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    if (m_listFont == nullptr) {
        m_listFont = CreateStatusListFont();
    }
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont), TRUE);
    m_widestLine = 0;
    SendMessageW(list, LB_SETHORIZONTALEXTENT, 0, 0);
    m_listLines = StatusLinesShown();
    return m_listLines;
}

int Win32MainDialog::StatusLinesShown() const {
    HWND list = Control(IDC_STATUS_LIST);
    RECT client{};
    GetClientRect(list, &client);
    const auto lineHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    return lineHeight > 0 ? (client.bottom - client.top) / lineHeight : 0;
}

MessageBoxes& Win32MainDialog::Boxes() {
    return m_boxes;
}

std::string Win32MainDialog::OctetText(int field) const {
    return Utf8FromWide(WindowText(OctetField(field)));
}

int Win32MainDialog::OctetLength(int field) const {
    return GetWindowTextLengthW(OctetField(field));
}

void Win32MainDialog::SetOctetText(int field, std::string_view text) {
    SetWindowTextW(OctetField(field), WideFromUtf8(text).c_str());
}

void Win32MainDialog::LimitOctetText(int field, int maxChars) {
    SendMessageW(OctetField(field), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

bool Win32MainDialog::IsClearAfterSetChecked() const {
    return IsDlgButtonChecked(m_window, IDC_CLEAR_AFTER_SET) == BST_CHECKED;
}

void Win32MainDialog::SetClearAfterSetChecked(bool checked) {
    CheckDlgButton(m_window, IDC_CLEAR_AFTER_SET, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32MainDialog::IsIpAddressBlank() const {
    return SendMessageW(Control(IDC_IPADDRESS), IPM_ISBLANK, 0, 0) != 0;
}

std::array<std::uint8_t, 4> Win32MainDialog::IpAddress() const {
    DWORD address = 0;
    SendMessageW(Control(IDC_IPADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return {static_cast<std::uint8_t>(FIRST_IPADDRESS(address)),
            static_cast<std::uint8_t>(SECOND_IPADDRESS(address)),
            static_cast<std::uint8_t>(THIRD_IPADDRESS(address)),
            static_cast<std::uint8_t>(FOURTH_IPADDRESS(address))};
}

void Win32MainDialog::ClearIpAddress() {
    SendMessageW(Control(IDC_IPADDRESS), IPM_CLEARADDRESS, 0, 0);
}

void Win32MainDialog::SetIpAddress(const std::array<std::uint8_t, 4>& address) {
    SendMessageW(
        Control(IDC_IPADDRESS), IPM_SETADDRESS, 0,
        static_cast<LPARAM>(MAKEIPADDRESS(address[0], address[1], address[2], address[3])));
}

void Win32MainDialog::SetFocusTo(int controlId) {
    // Through the dialog manager, so that the default button follows the focus.
    if (HWND control = Control(controlId)) {
        SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
}

void Win32MainDialog::PostFocusNext() {
    // Queued, so that the field finishes the keystroke that filled it before the focus moves.
    PostMessageW(m_window, WM_NEXTDLGCTL, 0, 0);
}

void Win32MainDialog::EnableSet(bool enable) {
    HWND set = Control(IDC_SET);
    EnableWindow(set, enable ? TRUE : FALSE);
    // Painted now, so that the button shows its state at once whatever comes next.
    UpdateWindow(set);
}

void Win32MainDialog::OpenUrl(std::string_view address) {
    const std::wstring file = WideFromUtf8(address);
    ShellExecuteW(GetDesktopWindow(), nullptr, file.c_str(), L"", L"", SW_SHOW);
}

void Win32MainDialog::ShowDeviceWindow() {
    if (m_deviceSearch == nullptr) {
        return;
    }
    if (!m_deviceWindow) {
        auto window = std::make_unique<Win32DeviceWindow>(
            *m_deviceSearch, InstalledMakerRegistry(),
            [this](const DevicePick& pick) {
                m_dlg->UseDevice(pick);
                SetForegroundWindow(m_window);
            },
            [this](const std::string& page) { OpenUrl(page); });
        if (!window->Create(m_window)) {
            return;
        }
        window->OfferBatch(
            [this](std::vector<BatchPick> picks) { ShowBatchWindow(std::move(picks)); });
        m_deviceWindow = std::move(window);
    }
    m_deviceWindow->ShowAndSearch();
}

void Win32MainDialog::ShowBatchWindow(std::vector<BatchPick> picks) {
    if (m_dlg == nullptr) {
        return;
    }
    if (!m_batchWindow) {
        if (m_batchFiles == nullptr) {
            m_systemFiles = std::make_unique<SystemBatchFiles>();
            m_batchFiles = m_systemFiles.get();
        }
        m_batchSession = std::make_unique<DialogBatchSession>(*m_dlg);
        // Its boxes are its own: owned by it, they keep it, not the main dialog, waiting.
        m_batchBoxes = std::make_unique<Win32MessageBoxes>();
        auto window =
            std::make_unique<Win32BatchWindow>(*m_batchSession, *m_batchBoxes, *m_batchFiles);
        if (!window->Create(m_window)) {
            return;
        }
        m_batchBoxes->SetOwner(window->Window());
        m_batchWindow = std::move(window);
    }
    m_batchWindow->ShowPicks(std::move(picks));
}

void Win32MainDialog::ShowAboutBox() {
    RunAboutBox(m_window, [this] { m_dlg->OnHelp(); });
}

void Win32MainDialog::EndDialog(int result) {
    m_modal.result = result;
    m_modal.ended = true;
}

void Win32MainDialog::AppendLine(std::string_view text) {
    HWND list = Control(IDC_STATUS_LIST);
    const std::wstring line = WideFromUtf8(text);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // A list box scrolls across only as far as its horizontal extent, which it never works out
    // itself: kept at the widest line, so that a long line can be read to its end.
    if (HDC dc = GetDC(list); dc != nullptr) {
        const HGDIOBJ previous = SelectObject(dc, m_listFont);
        SIZE size{};
        if (GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size) !=
                FALSE &&
            size.cx + kListTextMargin > m_widestLine) {
            m_widestLine = size.cx + kListTextMargin;
            SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(m_widestLine), 0);
        }
        SelectObject(dc, previous);
        ReleaseDC(list, dc);
    }
}

int Win32MainDialog::LineCount() const {
    return static_cast<int>(SendMessageW(Control(IDC_STATUS_LIST), LB_GETCOUNT, 0, 0));
}

void Win32MainDialog::SetTopIndex(int index) {
    // The dialog keeps the newest line in view by the lines the list showed when it was set
    // up; once a long line has brought the horizontal scroll bar, one line fewer shows, and the
    // top that put the newest line at the foot of the list without it means the foot as it is.
    if (index > 0 && index == LineCount() - m_listLines) {
        index = (std::max)(0, LineCount() - StatusLinesShown());
    }
    SendMessageW(Control(IDC_STATUS_LIST), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void Win32MainDialog::PostRunNews() {
    // From the run's worker; a window already gone has no one left to tell.
    PostMessageW(m_window, kRunNewsMessage, 0, 0);
}

void Win32MainDialog::RepaintNow() {
    UpdateWindow(Control(IDC_STATUS_LIST));
}
