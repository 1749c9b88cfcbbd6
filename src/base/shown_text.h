#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest text, in characters as shown, that a message repeats of one piece of outside text.
inline constexpr std::size_t kShownTextLimit = 64;
// The same for a line of a tool's output, which says what went wrong in a sentence.
inline constexpr std::size_t kShownToolLineLimit = 240;

// A piece of text from outside the program (an argument, an option's value, a file name, an
// interface name, a tool's output) as a message, a status line or a window may repeat it.
// Printable ASCII and printable UTF-8 characters stay as they are (a backslash too, so that a
// Windows path reads as one); every other byte becomes \xNN: control characters (C0, DEL and
// the C1 range a terminal may take for an escape), bytes that are not well-formed UTF-8, and
// the characters that reorder text on screen (bidirectional controls), so that nothing reaches
// a terminal as a command and nothing reads other than it is. Past `limit` characters the text
// is cut, never inside an escape or a character, and "..." follows.
std::string ShownText(std::string_view text, std::size_t limit = kShownTextLimit);
