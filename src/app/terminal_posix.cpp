#include "app/terminal.h"

#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

bool IsLiveTerminal(std::FILE* stream) {
    const int fd = fileno(stream);
    if (fd < 0 || isatty(fd) == 0) {
        return false;
    }
    // A terminal that says it cannot move the cursor gets the plain lines.
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") != 0 && term[0] != '\0';
}

TerminalSize TerminalSizeOf(std::FILE* stream) {
    TerminalSize size;
    winsize window{};
    const int fd = fileno(stream);
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) {
            size.columns = window.ws_col;
        }
        if (window.ws_row > 0) {
            size.rows = window.ws_row;
        }
    }
    return size;
}
