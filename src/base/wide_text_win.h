#pragma once

#include <string>
#include <string_view>

// The program's text is UTF-8; Windows speaks UTF-16. Every call of a wide Windows function
// converts at its edge with these. Invalid input is replaced, never refused.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
