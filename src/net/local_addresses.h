#pragma once

#include "net/adapter_choice.h"

#include <functional>
#include <vector>

// The table of local addresses holds at most this many entries.
inline constexpr int kMaxLocalAddresses = 5;

// Replaces `found` with the computer's network interfaces and their IPv4 addresses, as the
// system describes them and in its order; which of them can carry the method is decided
// over these descriptions (UsableAdapters). False, with `found` untouched, when the host name
// cannot be read.
bool DiscoverLocalAddresses(std::vector<InterfaceDescription>& found);

// What discovery asks of the system.
struct LocalAddressSource {
    // True when the computer's host name can be read.
    std::function<bool()> hostNameReadable;
    // The interfaces, each IPv4 address once; none when the list cannot be read.
    std::function<std::vector<InterfaceDescription>()> interfaces;
};

// The source of this platform.
LocalAddressSource SystemLocalAddressSource();

// Discovery over any source.
bool DiscoverLocalAddresses(const LocalAddressSource& source,
                            std::vector<InterfaceDescription>& found);
