#pragma once

#include <array>
#include <string>
#include <string_view>

// The six octet fields of the dialog, left to right.
using MacOctets = std::array<std::string, 6>;

// Joins the six fields with "-" exactly as typed: nothing trimmed, padded or case-changed,
// so a one-character field gives a 16-character text that IsValidMac rejects.
std::string ComposeMacText(const MacOctets& octets);

// True when `text` is six groups of two characters from "0123456789ABCDEF" joined by single
// hyphens (17 characters). Upper case only: the fields upper-case what is typed.
bool IsValidMac(std::string_view text);
