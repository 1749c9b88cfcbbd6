/*
 * Creates the box as a modeless dialog and makes it modal with a message loop. RunAboutBox holds a
 * ModalState on its stack and hands it to the dialog procedure, which records the button there and
 * marks the state ended.
 */
#include "ui/win/about_box.h"

#include "ui/win/modal_loop.h"
#include "ui/win/resource_numbers.h"

#include <algorithm>

namespace {

INT_PTR CALLBACK AboutBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(box, GWLP_USERDATA, lParam);
        CentreOver(box, GetWindow(box, GW_OWNER));
        return TRUE; // the focus goes to OK, the only tab stop
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrW(box, GWLP_USERDATA));
            if (state != nullptr) {
                state->result = LOWORD(wParam);
                state->ended = true;
            }
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void CentreOver(HWND window, HWND owner) {
    RECT ownerRect{};
    RECT rect{};
    if (owner == nullptr || GetWindowRect(owner, &ownerRect) == FALSE ||
        GetWindowRect(window, &rect) == FALSE) {
        return;
    }
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    // An owner from 100 to 900 and a box 300 wide give x = 100 + (800 - 300) / 2 = 350.
    LONG x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    LONG y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) != FALSE) {
        const RECT& work = monitor.rcWork;
        // For a window wider than the work area, right - width falls below left, and std::clamp
        // requires its bounds in order. The max makes both bounds equal left, so the window starts
        // at that edge.
        x = std::clamp(x, work.left, std::max(work.left, work.right - width));
        y = std::clamp(y, work.top, std::max(work.top, work.bottom - height));
    }
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunAboutBox(HWND owner, const std::function<void()>& onHelp) {
    ModalState state;
    HWND box = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutBoxTemplate),
                                  owner, AboutBoxProc, reinterpret_cast<LPARAM>(&state));
    if (box == nullptr) {
        return; // nothing to show; the main dialog goes on as it was
    }
    ShowWindow(box, SW_SHOW);
    RunModalLoop(box, owner, state, onHelp);
}
