#pragma once

#include <string>
#include <string_view>

// Longest text, in characters as shown, that a message repeats of one argument.
inline constexpr std::size_t kShownArgumentLimit = 64;

// An argument as a message may repeat it on a terminal: printable ASCII as it is, a backslash
// doubled, every other byte as \xNN, so that no escape sequence reaches the terminal. Past
// kShownArgumentLimit characters the text is cut, never inside an escape, and "..." follows.
std::string ShownArgument(std::string_view text);
