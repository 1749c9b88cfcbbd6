#pragma once

#include <string>
#include <vector>

// The table of local addresses holds at most this many entries.
inline constexpr int kMaxLocalAddresses = 5;

// Replaces `addresses` with the computer's own IPv4 addresses as dotted-decimal text, in the
// order the system lists them, at most kMaxLocalAddresses. False, with `addresses` untouched,
// when the host name cannot be read.
bool DiscoverLocalAddresses(std::vector<std::string>& addresses);
