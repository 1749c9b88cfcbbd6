/*
 * Tests whether a neighbour entry is permanent and carries a mark the user may take, and words the
 * messages about static entries that are left alone. Both messages come from one builder and
 * differ only in who made the entry.
 */
#include "net/quillon_mark.h"

bool IsQuillonEntry(const NeighbourEntry& entry, unsigned uid) {
    return entry.state == NeighbourState::Permanent && MayTake(entry.protocol, uid);
}

namespace {

std::string StaticEntryOn(Ipv4 address, std::string_view interfaceName, std::string_view maker) {
    std::string text = FormatIpv4(address) + " has a static entry on ";
    text.append(interfaceName).append(" that ").append(maker);
    return text;
}

} // namespace

std::string StaticEntryNotOurs(Ipv4 address, std::string_view interfaceName) {
    return StaticEntryOn(address, interfaceName, "Quillon did not make");
}

std::string StaticEntryNotOurs(const NeighbourEntry& entry, std::string_view interfaceName) {
    // Mark 82 needs no wording of its own, since MayTake grants it to every user.
    return StaticEntryOn(entry.address, interfaceName,
                         entry.protocol == kQuillonMark ? "root set with Quillon's tools"
                                                        : "Quillon did not make");
}
