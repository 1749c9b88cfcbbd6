#pragma once

#include "net/address_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The six octet fields of the dialog, left to right.
using MacOctets = std::array<std::string, 6>;

// Joins the six fields with "-" exactly as typed: nothing trimmed, padded or case-changed,
// so a one-character field gives a 16-character text that IsValidMac rejects.
std::string ComposeMacText(const MacOctets& octets);

// The device's hardware address the six fields name, when it is a valid one (IsValidMac):
// what a window reads from its fields, parsed once.
std::optional<MacAddress> MacOfFields(const MacOctets& octets);

// True when `text` is six groups of two characters from "0123456789ABCDEF" joined by single
// hyphens (17 characters) and names one device: a group address (the lowest bit of the first
// octet set, broadcast and multicast) or the all-zero address is refused, since an echo sent
// to it could give the address to every device that listens for one. Upper case only: the
// fields upper-case what is typed.
bool IsValidMac(std::string_view text);

// Why a MAC address as the user wrote it cannot be used.
enum class MacRefusal {
    None,
    NotAMac,   // none of the written forms
    Broadcast, // FF-FF-FF-FF-FF-FF: every device on the link
    Multicast, // another group address
    Zero,      // 00-00-00-00-00-00: no device's
};

// A MAC address as typed or pasted: in the upper-case hyphen form IsValidMac accepts, or why
// not. Accepts, in either case, six groups of two hex digits joined all by "-" or all by ":"
// (AA-BB-CC-DD-EE-FF, aa:bb:cc:dd:ee:ff), three groups of four joined by "."
// (aabb.ccdd.eeff), as switches show them, and twelve hex digits (aabbccddeeff), as labels do.
struct MacEntry {
    std::string text; // empty unless refusal is None
    MacRefusal refusal = MacRefusal::NotAMac;
    MacAddress address{}; // the same address as a value; all zero unless refusal is None
};
MacEntry ReadMacEntry(std::string_view text);

// What is wrong, to follow "'<text>' " in a line that names the text.
std::string_view MacRefusalReason(MacRefusal refusal);

// The hexadecimal digits of a text pasted into the octet fields, upper case, with the
// separators people write between them ("-", ":", ".", blanks) skipped; nothing when the text
// holds anything else or no digit at all.
std::optional<std::string> PastedMacDigits(std::string_view text);
