#pragma once

#include <windows.h>

#include <functional>

// Runs the About box modally over `owner`, centred on it; the owner takes no input until OK,
// Esc or the close box ends the box. `onHelp` runs when F1 is pressed meanwhile.
void RunAboutBox(HWND owner, const std::function<void()>& onHelp);

// Moves `window` so that it stands centred over `owner`, inside the owner's screen.
void CentreOver(HWND window, HWND owner);
