#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

// What the program's modeless windows (the device window, the batch window) share: made from a
// dialog template, with report list views whose columns are given in dialog units.

// Creates a modeless dialog, hidden, from template `templateId` of `resources`, owned by
// `owner` (may be null), with `proc` getting `param` in WM_INITDIALOG. The window is made for
// this program's own instance whichever module holds the template: a module loaded only for
// its resources (as a test loads quillon.exe) makes no windows. Null when it cannot be made.
HWND CreateModelessDialog(HMODULE resources, int templateId, HWND owner, DLGPROC proc,
                          LPARAM param);

// Gives report list view `list` of `dialog` full-row selection, grid lines, a tooltip with the
// whole text of a cell too narrow for it, and one column per title, each as wide as the dialog
// units of `widths` (as many as `titles`).
void AddListColumns(HWND dialog, HWND list, std::span<const std::string_view> titles,
                    std::span<const int> widths);

// Shows `cells` as row `row` of `list`: inserted there when `insert`, else replacing its text.
// Returns the row's index, -1 when it could not be inserted.
int ShowListRow(HWND list, int row, std::span<const std::string> cells, bool insert);
