/*
 * Turns a box style into MessageBox flags, shows the box with the application title as its
 * caption, and turns the button pressed back into a box result.
 */
#include "ui/win/message_boxes.h"

#include "base/wide_text_win.h"
#include "ui/program_location.h"

UINT Win32MessageBoxes::Flags(BoxStyle style) {
    UINT flags = style.buttons == BoxButtons::YesNo ? MB_YESNO : MB_OK;
    switch (style.icon) {
    case BoxIcon::None:
        break;
    case BoxIcon::Warning:
        flags |= MB_ICONWARNING;
        break;
    case BoxIcon::Question:
        flags |= MB_ICONQUESTION;
        break;
    case BoxIcon::Exclamation:
        flags |= MB_ICONEXCLAMATION;
        break;
    }
    if (style.defaultSecond) {
        flags |= MB_DEFBUTTON2;
    }
    return flags;
}

BoxResult Win32MessageBoxes::Show(std::string_view text, BoxStyle style) {
    const std::wstring wideText = WideFromUtf8(text);
    const std::wstring caption = WideFromUtf8(ApplicationTitle());
    // A box that cannot be shown (0) counts as closed with its safe answer.
    switch (MessageBoxW(m_owner, wideText.c_str(), caption.c_str(), Flags(style))) {
    case IDYES:
        return BoxResult::Yes;
    case IDNO:
        return BoxResult::No;
    // IDOK of an OK box comes here too, as does 0. The style picks the answer: No for a Yes/No
    // box, so a question that could not be shown never counts as consent.
    default:
        return style.buttons == BoxButtons::YesNo ? BoxResult::No : BoxResult::Ok;
    }
}
