/*
 * Answers each question from the stream's file descriptor and the environment, keeping no state
 * between calls.
 */
#include "app/terminal.h"

#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsLiveTerminal(std::FILE* stream) {
    const int fd = fileno(stream);
    if (fd < 0 || isatty(fd) == 0) {
        return false;
    }
    // A terminal that says it cannot move the cursor gets the plain lines.
    const char* term = std::getenv("TERM");
    // The null test comes first because strcmp must not be given a null pointer; an unset or empty
    // TERM counts as not live.
    return term != nullptr && std::strcmp(term, "dumb") != 0 && term[0] != '\0';
}

TerminalSize TerminalSizeOf(std::FILE* stream) {
    TerminalSize size;
    winsize window{};
    const int fd = fileno(stream);
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &window) == 0) {
        // A terminal may report 0 for a size it does not know, so each default stays unless its
        // own value is positive.
        if (window.ws_col > 0) {
            size.columns = window.ws_col;
        }
        if (window.ws_row > 0) {
            size.rows = window.ws_row;
        }
    }
    return size;
}

bool SameTerminal(std::FILE* first, std::FILE* second) {
    const int a = fileno(first);
    const int b = fileno(second);
    struct stat one {};
    struct stat other {};
    if (a < 0 || b < 0 || isatty(a) == 0 || isatty(b) == 0 || fstat(a, &one) != 0 ||
        fstat(b, &other) != 0) {
        return false;
    }
    // st_rdev identifies the terminal device itself, so two different descriptors open on one
    // terminal compare equal.
    return one.st_rdev == other.st_rdev;
}

bool WantsColour(std::FILE* stream) {
    const char* noColour = std::getenv("NO_COLOR");
    return (noColour == nullptr || noColour[0] == '\0') && IsLiveTerminal(stream);
}
