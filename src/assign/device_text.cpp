/*
 * Turns how a device was heard, who made it and where it was heard into display text, passing
 * registry and interface names through ShownText.
 */
#include "assign/device_text.h"

#include "base/shown_text.h"

std::string_view HeardByText(HeardBy how) {
    switch (how) {
    case HeardBy::ArpProbe:
        return "ARP probe";
    case HeardBy::ArpAnnouncement:
        return "ARP announcement";
    case HeardBy::GratuitousArp:
        return "gratuitous ARP";
    case HeardBy::Arp:
        return "ARP";
    case HeardBy::DhcpDiscover:
        return "DHCP discover";
    case HeardBy::DhcpRequest:
        return "DHCP request";
    case HeardBy::Bootp:
        return "BOOTP";
    case HeardBy::SweepAnswer:
        return "sweep";
    case HeardBy::NeighbourTable:
        return "neighbour table";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn of an enumerator left out.
    return "";
}

std::string MakerText(const MakerLookup& maker) {
    switch (maker.knowledge) {
    case MakerKnowledge::Named:
        return ShownText(maker.name);
    case MakerKnowledge::LocallyAdministered:
        return "(locally administered)";
    case MakerKnowledge::Unlisted:
        return "(not in the registry)";
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case MakerKnowledge::RegistryMissing:
        break;
    }
    return "(registry not installed: ieee-data)";
}

std::string AdapterName(std::span<const InterfaceDescription> interfaces, unsigned index) {
    for (const InterfaceDescription& description : interfaces) {
        if (description.index == index) {
            return ShownText(description.name);
        }
    }
    // For example, index 7 with no matching description gives "7".
    return std::to_string(index);
}
