#pragma once

#include "net/address_text.h"

#include <functional>
#include <string>
#include <vector>

// The table of local addresses holds at most this many entries.
inline constexpr int kMaxLocalAddresses = 5;

// Replaces `addresses` with the computer's own IPv4 addresses as dotted-decimal text, in the
// order the system lists them, at most kMaxLocalAddresses. False, with `addresses` untouched,
// when the host name cannot be read.
bool DiscoverLocalAddresses(std::vector<std::string>& addresses);

// What discovery asks of the system.
struct LocalAddressSource {
    // True when the computer's host name can be read.
    std::function<bool()> hostNameReadable;
    // The IPv4 addresses of the interfaces that are up, loopback excepted, in the system's order.
    std::function<std::vector<Ipv4Octets>()> interfaceAddresses;
};

// The source of this platform.
LocalAddressSource SystemLocalAddressSource();

// Discovery over any source.
bool DiscoverLocalAddresses(const LocalAddressSource& source, std::vector<std::string>& addresses);
