#include "net/quillon_mark.h"

bool IsQuillonEntry(const NeighbourEntry& entry) {
    return entry.state == NeighbourState::Permanent && entry.protocol == kQuillonMark;
}

std::string StaticEntryNotOurs(Ipv4 address, std::string_view interfaceName) {
    std::string text = FormatIpv4(address) + " has a static entry on ";
    text.append(interfaceName).append(" that Quillon did not make");
    return text;
}
