#include "net/quillon_mark.h"

bool IsQuillonEntry(const NeighbourEntry& entry, unsigned uid) {
    return entry.state == NeighbourState::Permanent && MayTake(entry.protocol, uid);
}

std::string StaticEntryNotOurs(Ipv4 address, std::string_view interfaceName) {
    std::string text = FormatIpv4(address) + " has a static entry on ";
    text.append(interfaceName).append(" that Quillon did not make");
    return text;
}

std::string StaticEntryNotOurs(const NeighbourEntry& entry, std::string_view interfaceName) {
    if (entry.protocol == kQuillonMark) {
        std::string text = FormatIpv4(entry.address) + " has a static entry on ";
        text.append(interfaceName).append(" that root set with Quillon's tools");
        return text;
    }
    return StaticEntryNotOurs(entry.address, interfaceName);
}
