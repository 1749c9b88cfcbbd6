#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A small LZ77 packing for data a program carries built in (the makers' table of the Windows
// programs): repeated runs become references back into what came before. The registry's names
// repeat words and whole names, and pack to about half.
//
// The packed form is the unpacked size as a base-128 number (7 bits a byte, the low bits
// first, the high bit set on all but the last byte), then tokens to its end:
//   0x00-0x7F  a run of (token + 1) bytes that follow as they are
//   0x80-0xFF  a copy of (token - 0x80 + 4) bytes from the offset back that follows in two
//              bytes, the low byte first (1-65535); a copy may overlap what it makes

// Packs `bytes`.
std::string PackBytes(std::string_view bytes);

// The bytes PackBytes packed into `packed`; nothing when `packed` is damaged, unpacks to more
// than `mostBytes`, or to a size other than the one it says.
std::optional<std::string> UnpackBytes(std::string_view packed, std::size_t mostBytes);

// A number as the packed form writes its size, added to `out`; and read from the front of `in`,
// which then starts after it (false when `in` ends first or the number passes 64 bits).
void AppendBase128(std::string& out, std::uint64_t number);
bool ReadBase128(std::string_view& in, std::uint64_t& number);
