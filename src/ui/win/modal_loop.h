#pragma once

#include <windows.h>

#include <functional>

// How a modeless dialog run modally ends: its handler sets `ended` and the result.
struct ModalState {
    bool ended = false;
    int result = 0;
};

// Runs the message loop of `dialog` until `state.ended`, as the framework's modal dialogs do:
// `owner` (may be null) is disabled meanwhile, keys go through the dialog manager, and F1
// pressed without Shift, Ctrl or Alt runs `onHelp` instead of reaching a control. Destroys the
// dialog at the end and returns the result; -1 when the thread's message queue ended first.
int RunModalLoop(HWND dialog, HWND owner, const ModalState& state,
                 const std::function<void()>& onHelp);
