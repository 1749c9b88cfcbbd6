#include "app/terminal.h"

#include <windows.h>

#include <cstdlib>
#include <io.h>

namespace {

HANDLE ConsoleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

bool IsLiveTerminal(std::FILE* stream) {
    const HANDLE console = ConsoleOf(stream);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        return false; // a file or a pipe
    }
    // Cursor movements need the console's terminal sequences (Windows 10 and later); an older
    // console gets the plain lines.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TerminalSize TerminalSizeOf(std::FILE* stream) {
    TerminalSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = ConsoleOf(stream);
    if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info) != 0) {
        size.columns = info.srWindow.Right - info.srWindow.Left + 1;
        size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    return size;
}

bool SameTerminal(std::FILE* first, std::FILE* second) {
    // Two handles of a console are the same console: a process has only one.
    DWORD mode = 0;
    const HANDLE one = ConsoleOf(first);
    const HANDLE other = ConsoleOf(second);
    return one != INVALID_HANDLE_VALUE && other != INVALID_HANDLE_VALUE &&
           GetConsoleMode(one, &mode) != 0 && GetConsoleMode(other, &mode) != 0;
}

bool WantsColour(std::FILE* stream) {
    const char* noColour = std::getenv("NO_COLOR");
    return (noColour == nullptr || noColour[0] == '\0') && IsLiveTerminal(stream);
}
