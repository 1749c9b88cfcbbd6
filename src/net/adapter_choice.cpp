/*
 * Decides which network interfaces can be used and in what order to try them. WhyLeftOut is the
 * single test of fitness: UsableAdapters keeps the entries for which it gives no reason, and
 * LeftOutLine prints the reasons for the others. Holding, OnSubnetOf and FirstAddressOf search the
 * whole list without that test and return pointers into the caller's array, valid only as long as
 * it is.
 */
#include "net/adapter_choice.h"

#include "base/shown_text.h"

#include <algorithm>

namespace {

bool SubnetHolds(const InterfaceDescription& adapter, Ipv4 wanted) {
    const Ipv4 mask = PrefixMask(std::clamp(adapter.prefixLength, 0, 32));
    return (adapter.address & mask) == (wanted & mask);
}

} // namespace

std::string_view WhyLeftOut(const InterfaceDescription& description) {
    // The first reason that applies, so that a tunnel whose VPN is not connected reads
    // "no carrier", which says what the user can change.
    if (description.kind == LinkKind::Loopback) {
        return "loopback";
    }
    if (!description.up) {
        return "down";
    }
    if (!description.running || !description.lowerLayerUp) {
        return "no carrier";
    }
    if (description.kind == LinkKind::Tunnel) {
        return "tunnel";
    }
    if (description.pointToPoint) {
        return "point-to-point";
    }
    if (description.noArp) {
        return "NOARP";
    }
    // Loopback and tunnel have returned above, so this catches LinkKind::Other.
    if (description.kind != LinkKind::Ethernet) {
        return "not Ethernet or Wi-Fi";
    }
    if (!description.hasAddress) {
        return "no IPv4 address";
    }
    // The empty view is the answer "usable", which UsableAdapters and LeftOutLine test for.
    return {};
}

const InterfaceDescription* Holding(std::span<const InterfaceDescription> found, Ipv4 address) {
    const auto holder =
        std::find_if(found.begin(), found.end(), [&](const InterfaceDescription& entry) {
            return entry.hasAddress && entry.address == address;
        });
    return holder == found.end() ? nullptr : &*holder;
}

const InterfaceDescription* OnSubnetOf(std::span<const InterfaceDescription> found, Ipv4 address) {
    const InterfaceDescription* best = nullptr;
    for (const InterfaceDescription& entry : found) {
        const Ipv4 mask = PrefixMask(entry.prefixLength);
        if (entry.hasAddress && (entry.address & mask) == (address & mask) &&
            (best == nullptr || entry.prefixLength > best->prefixLength)) {
            best = &entry;
        }
    }
    return best;
}

const InterfaceDescription* FirstAddressOf(std::span<const InterfaceDescription> found,
                                           unsigned index) {
    for (const InterfaceDescription& entry : found) {
        if (entry.hasAddress && entry.index == index) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<InterfaceDescription> UsableAdapters(std::span<const InterfaceDescription> found) {
    std::vector<InterfaceDescription> usable;
    std::copy_if(found.begin(), found.end(), std::back_inserter(usable),
                 [](const InterfaceDescription& entry) { return WhyLeftOut(entry).empty(); });
    return usable;
}

std::vector<InterfaceDescription> LikeliestFirst(std::span<const InterfaceDescription> adapters,
                                                 Ipv4 wanted, std::size_t limit) {
    std::vector<InterfaceDescription> ordered(adapters.begin(), adapters.end());
    // -1 sorts the adapters whose subnet does not hold the wanted address after every one
    // that does, even after a /0; the stable sort keeps the system's order among equals.
    const auto rank = [wanted](const InterfaceDescription& adapter) {
        return SubnetHolds(adapter, wanted) ? adapter.prefixLength : -1;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const auto& a, const auto& b) { return rank(a) > rank(b); });
    // Cutting after the sort drops the least likely adapters, not the last listed.
    if (ordered.size() > limit) {
        ordered.resize(limit);
    }
    return ordered;
}

std::string LeftOutLine(std::span<const InterfaceDescription> found) {
    // An interface has one entry per address, so a single usable entry under its name keeps it out
    // of the line.
    const auto usableOn = [&](const std::string& name) {
        return std::any_of(found.begin(), found.end(), [&](const InterfaceDescription& entry) {
            return entry.name == name && WhyLeftOut(entry).empty();
        });
    };
    std::vector<std::string> named;
    std::string line = "Adapters found:";
    for (const InterfaceDescription& entry : found) {
        // `named` makes an interface with several entries appear once, with the reason of its
        // first entry.
        if (entry.kind == LinkKind::Loopback ||
            std::find(named.begin(), named.end(), entry.name) != named.end() ||
            usableOn(entry.name)) {
            continue;
        }
        line += named.empty() ? " " : "; ";
        line += ShownText(entry.name) + ": " + std::string(WhyLeftOut(entry));
        named.push_back(entry.name);
    }
    return named.empty() ? line + " none" : line;
}
