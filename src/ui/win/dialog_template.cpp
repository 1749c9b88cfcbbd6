/*
 * Loads dialog templates into modeless windows and fills their report list views, converting UTF-8
 * text to wide on the way. Columns have to be added before rows, since a row's cells are written
 * to subitems by column number.
 */
#include "ui/win/dialog_template.h"

#include "base/wide_text_win.h"

#include <commctrl.h>

HWND CreateModelessDialog(HMODULE resources, int templateId, HWND owner, DLGPROC proc,
                          LPARAM param) {
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(resources, found) : nullptr;
    // Nothing is freed here: the locked pointer is into the loaded module and stays valid while
    // that module is loaded.
    const auto* dialog =
        static_cast<const DLGTEMPLATE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (dialog == nullptr) {
        return nullptr;
    }
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, proc, param);
}

void AddListColumns(HWND dialog, HWND list, std::span<const std::string_view> titles,
                    std::span<const int> widths) {
    ListView_SetExtendedListViewStyle(list,
                                      LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_LABELTIP);
    for (std::size_t c = 0; c < titles.size() && c < widths.size(); ++c) {
        // Only the right edge matters: MapDialogRect scales it by the dialog font, so 40 units at
        // an 8-pixel base width become 40 * 8 / 4 = 80 pixels.
        RECT width{0, 0, widths[c], 0};
        MapDialogRect(dialog, &width);
        std::wstring title = WideFromUtf8(titles[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = title.data();
        column.cx = width.right;
        column.iSubItem = static_cast<int>(c);
        ListView_InsertColumn(list, static_cast<int>(c), &column);
    }
}

int ShowListRow(HWND list, int row, std::span<const std::string> cells, bool insert) {
    if (cells.empty()) {
        return row;
    }
    std::wstring first = WideFromUtf8(cells[0]);
    int at = row;
    if (insert) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = first.data();
        // The index returned may differ from `row`: asking for row 9 in a list of 3 appends at 3,
        // so the other cells go to `at`.
        at = ListView_InsertItem(list, &item);
        if (at < 0) {
            return -1;
        }
    } else {
        ListView_SetItemText(list, at, 0, first.data());
    }
    for (std::size_t c = 1; c < cells.size(); ++c) {
        std::wstring text = WideFromUtf8(cells[c]);
        ListView_SetItemText(list, at, static_cast<int>(c), text.data());
    }
    return at;
}
