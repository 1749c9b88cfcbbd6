#pragma once

#include <cstdio>

// What quillon-cli needs to know of the terminal it writes to.
struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

// True when `stream` is a terminal that understands cursor movements, so that lines may be
// rewritten in place.
bool IsLiveTerminal(std::FILE* stream);

// The size of the terminal behind `stream`; 80 by 24 when it cannot be read.
TerminalSize TerminalSizeOf(std::FILE* stream);

// True when `first` and `second` are the same terminal, as when a user runs the program by
// hand: what one shows the other need not repeat.
bool SameTerminal(std::FILE* first, std::FILE* second);

// True when outcomes may be coloured on `stream`: a live terminal, and NO_COLOR not set to
// anything (https://no-color.org).
bool WantsColour(std::FILE* stream);
