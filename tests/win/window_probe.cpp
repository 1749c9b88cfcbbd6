// A test-only look into another program's window from inside the same Wine prefix, for the
// window test driven by xdotool (window_in_lab.sh). It looks on the Wine desktop named in
// QUILLON_PROBE_DESKTOP (as `explorer /desktop=<name>` makes it), else on its own.
//
//   window_probe wait <caption> <seconds>   waits until a visible top-level window has that
//                                           caption; exit 1 if none comes
//   window_probe gone <caption> <seconds>   waits until no visible window has that caption
//   window_probe rect <caption> <id>        prints the screen rectangle of control <id> of that
//                                           window (0: the window itself): "left top right bottom"
//   window_probe lines <caption> <id>       prints the lines of list box <id>, one a line
//   window_probe text <caption> <id>        prints the text of control <id>
//   window_probe rows <caption> <id>        prints the rows of list view <id>, one a line, its
//                                           cells joined by tabs
//   window_probe clipboard - 0               prints the clipboard's text
//   window_probe clip <text> 0              puts <text> on the clipboard, for a paste
//   window_probe menu shown|gone <seconds>  waits until a menu shows, or until none does
//   window_probe windows - 0                prints each visible top-level window's class and
//                                           caption, one a line (what is up when a wait fails)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Makes this thread look at the desktop named in QUILLON_PROBE_DESKTOP, if one is named.
bool AttachToDesktop() {
    static bool attached = false;
    wchar_t name[64] = {};
    if (attached || GetEnvironmentVariableW(L"QUILLON_PROBE_DESKTOP", name, 64) == 0) {
        return true;
    }
    HDESK desktop = OpenDesktopW(name, 0, FALSE, GENERIC_ALL);
    attached = desktop != nullptr && SetThreadDesktop(desktop) != FALSE;
    return attached;
}

HWND FindCaption(const wchar_t* caption) {
    HWND window = FindWindowW(nullptr, caption);
    return window != nullptr && IsWindowVisible(window) != FALSE ? window : nullptr;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
    return narrow;
}

void PrintUtf8(const std::wstring& text) {
    std::printf("%s\n", Utf8(text).c_str());
}

// Prints a visible top-level window's class and caption, for EnumWindows: a callback of the
// system's calling convention (stdcall on 32-bit Windows), which no lambda converts to.
BOOL CALLBACK PrintVisibleWindow(HWND window, LPARAM /*unused*/) {
    if (IsWindowVisible(window) != FALSE) {
        wchar_t className[128] = {};
        wchar_t text[256] = {};
        GetClassNameW(window, className, 128);
        GetWindowTextW(window, text, 256);
        PrintUtf8(std::wstring(className) + L" \"" + text + L"\"");
    }
    return TRUE;
}

// Prints the rows of `list`, a list view of another process. Its messages carry pointers, which
// the system does not carry across processes: the item and its text go through memory lent
// in that process.
int PrintRows(HWND list) {
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        std::fputs("window_probe: the list's process cannot be opened\n", stderr);
        return 1;
    }
    constexpr int kLongestCell = 512;
    const SIZE_T size = sizeof(LVITEMW) + kLongestCell * sizeof(wchar_t);
    auto* lent = static_cast<char*>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (lent == nullptr) {
        CloseHandle(process);
        std::fputs("window_probe: no memory in the list's process\n", stderr);
        return 1;
    }
    auto* header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const auto columns = header == nullptr ? 1 : SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
    const auto rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    int status = 0;
    for (LRESULT row = 0; row < rows && status == 0; ++row) {
        std::wstring line;
        for (LRESULT column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iSubItem = static_cast<int>(column);
            item.pszText = reinterpret_cast<wchar_t*>(lent + sizeof item);
            item.cchTextMax = kLongestCell;
            wchar_t cell[kLongestCell] = {};
            if (WriteProcessMemory(process, lent, &item, sizeof item, nullptr) == FALSE) {
                status = 1;
                break;
            }
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(lent));
            if (ReadProcessMemory(process, lent + sizeof item, cell, sizeof cell - sizeof(wchar_t),
                                  nullptr) == FALSE) {
                status = 1;
                break;
            }
            line += (column == 0 ? L"" : L"\t") + std::wstring(cell);
        }
        if (status == 0) {
            PrintUtf8(line);
        }
    }
    VirtualFreeEx(process, lent, 0, MEM_RELEASE);
    CloseHandle(process);
    if (status != 0) {
        std::fputs("window_probe: the list's process memory cannot be read or written\n", stderr);
    }
    return status;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fputs(
            "usage: window_probe wait|gone|rect|lines|rows|text|clip|menu <caption> <seconds|id>\n",
            stderr);
        return 2;
    }
    const std::wstring action = argv[1];
    const wchar_t* caption = argv[2];
    const int number = _wtoi(argv[3]);

    if (action == L"wait") {
        // The desktop may not be there yet either.
        for (int tenth = 0; tenth < number * 10; ++tenth) {
            if (AttachToDesktop() && FindCaption(caption) != nullptr) {
                return 0;
            }
            Sleep(100);
        }
        return 1;
    }

    if (action == L"gone") {
        for (int tenth = 0; tenth < number * 10; ++tenth) {
            if (AttachToDesktop() && FindCaption(caption) == nullptr) {
                return 0;
            }
            Sleep(100);
        }
        return 1;
    }

    if (action == L"menu") {
        // Open menus are top-level windows of the system's menu class, #32768.
        const bool shown = std::wcscmp(caption, L"shown") == 0;
        const auto* menuClass = reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(32768));
        for (int tenth = 0; tenth < number * 10; ++tenth) {
            if (AttachToDesktop()) {
                HWND menu = FindWindowW(menuClass, nullptr);
                const bool showing = menu != nullptr && IsWindowVisible(menu) != FALSE;
                if (showing == shown) {
                    return 0;
                }
            }
            Sleep(100);
        }
        return 1;
    }

    if (action == L"clipboard") {
        if (OpenClipboard(nullptr) == FALSE) {
            std::fputs("window_probe: the clipboard cannot be opened\n", stderr);
            return 1;
        }
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        const auto* text =
            data == nullptr ? nullptr : static_cast<const wchar_t*>(GlobalLock(data));
        std::wstring copy;
        if (text != nullptr) {
            copy = text;
            GlobalUnlock(data);
        }
        CloseClipboard();
        // The text's own line ends only.
        std::printf("%s", Utf8(copy).c_str());
        return text != nullptr ? 0 : 1;
    }

    if (!AttachToDesktop()) {
        std::fputs("window_probe: no such desktop\n", stderr);
        return 2;
    }
    if (action == L"windows") {
        EnumWindows(PrintVisibleWindow, 0);
        return 0;
    }
    if (action == L"clip") {
        const std::wstring text = argv[2];
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        void* chars = data != nullptr ? GlobalLock(data) : nullptr;
        if (chars == nullptr) {
            std::fputs("window_probe: no memory for the clipboard\n", stderr);
            return 1;
        }
        std::memcpy(chars, text.c_str(), bytes);
        GlobalUnlock(data);
        // Once set, the data is the system's: it outlives this program.
        if (OpenClipboard(nullptr) == FALSE) {
            GlobalFree(data);
            std::fputs("window_probe: the clipboard cannot be opened\n", stderr);
            return 1;
        }
        const bool set =
            EmptyClipboard() != FALSE && SetClipboardData(CF_UNICODETEXT, data) != nullptr;
        CloseClipboard();
        if (!set) {
            GlobalFree(data);
            std::fputs("window_probe: the clipboard took no text\n", stderr);
            return 1;
        }
        return 0;
    }
    HWND window = FindCaption(caption);
    HWND control = window == nullptr ? nullptr : number == 0 ? window : GetDlgItem(window, number);
    if (control == nullptr) {
        std::fputs("window_probe: no such window or control\n", stderr);
        return 1;
    }
    if (action == L"rect") {
        RECT rect{};
        GetWindowRect(control, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    } else if (action == L"lines") {
        const auto count = SendMessageW(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const auto length = SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            std::wstring line(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
            SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(line.data()));
            line.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            PrintUtf8(line);
        }
    } else if (action == L"rows") {
        return PrintRows(control);
    } else if (action == L"text") {
        // WM_GETTEXT, not GetWindowText: for a window of another process that gives only the
        // caption the system keeps, which an edit control's text never is.
        wchar_t text[512] = {};
        SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        PrintUtf8(text);
    } else {
        return 2;
    }
    return 0;
}
