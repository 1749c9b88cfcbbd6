#include "tools/tool_locator.h"

#include "base/wide_text_win.h"

#include <windows.h>

namespace {

// A directory the system names through `get`, as UTF-8, however long; empty when the system
// cannot tell.
using DirectoryQuery = UINT(WINAPI*)(LPWSTR buffer, UINT size);

std::string SystemDirectory(DirectoryQuery get) {
    std::wstring buffer(MAX_PATH, L'\0');
    UINT length = get(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) {
        // Too small: the result is the size needed, terminator included.
        buffer.assign(length, L'\0');
        length = get(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size()) {
        return {};
    }
    buffer.resize(length);
    return Utf8FromWide(buffer);
}

} // namespace

ToolDirectories DefaultToolDirectories() {
    // The system's own tools: the Windows directory first, then the system directory. Windows
    // itself guards those against changes by anyone but its administrators: no tool is refused.
    ToolDirectories dirs;
    dirs.windowsDir = SystemDirectory(&GetWindowsDirectoryW);
    dirs.systemDir = SystemDirectory(&GetSystemDirectoryW);
    return dirs;
}
