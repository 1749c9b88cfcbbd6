#include "ui/win/modal_loop.h"

namespace {

bool IsPlainF1(const MSG& msg) {
    const auto held = [](int key) { return GetKeyState(key) < 0; };
    return msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && !held(VK_SHIFT) &&
           !held(VK_CONTROL) && !held(VK_MENU);
}

} // namespace

int RunModalLoop(HWND dialog, HWND owner, const ModalState& state,
                 const std::function<void()>& onHelp) {
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner) != FALSE;
    if (ownerWasEnabled) {
        EnableWindow(owner, FALSE);
    }

    int result = -1;
    MSG msg{};
    for (;;) {
        if (state.ended) {
            result = state.result;
            break;
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT belongs to the outermost loop: hand it on.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) {
            break;
        }
        const bool forDialog = msg.hwnd == dialog || IsChild(dialog, msg.hwnd) != FALSE;
        if (forDialog && IsPlainF1(msg) && onHelp) {
            onHelp();
            continue;
        }
        // Keys for a modeless window of this thread beside it (the device window) go through
        // that window's own dialog manager.
        HWND root = forDialog || msg.hwnd == nullptr ? nullptr : GetAncestor(msg.hwnd, GA_ROOT);
        if (IsDialogMessageW(root != nullptr ? root : dialog, &msg) == FALSE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The owner first, so that it, not some other program, becomes active again.
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
    }
    DestroyWindow(dialog);
    return result;
}
