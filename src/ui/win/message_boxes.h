#pragma once

#include "base/message_box.h"

#include <windows.h>

// Message boxes of the Windows programs: captioned with the application title, owned by the
// window that is current when they come up.
class Win32MessageBoxes final : public MessageBoxes {
public:
    // `owner` may be null: the box then has no owner, as before the main dialog exists.
    void SetOwner(HWND owner) { m_owner = owner; }

    BoxResult Show(std::string_view text, BoxStyle style) override;

    // The MessageBox flags of `style`.
    static UINT Flags(BoxStyle style);

private:
    HWND m_owner = nullptr;
};
