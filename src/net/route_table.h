#pragma once

#include "net/address_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a route does with the traffic it matches, in the words of Linux's route types; the
// Windows table holds unicast routes only.
enum class RouteType {
    Unicast,     // to a next hop, or straight onto a link
    Local,       // to this computer itself
    Broadcast,   // a broadcast address of a local subnet
    Blackhole,   // dropped without a word
    Unreachable, // dropped, the sender told the host is unreachable
    Prohibit,    // dropped, the sender told it is administratively prohibited
    Other,       // multicast, NAT and the types this program does not know
};

// The main routing table, in which routes go unless told otherwise; Windows has only this one.
inline constexpr std::uint32_t kMainRouteTable = 254;

// One IPv4 route of the system's routing tables.
struct RouteEntry {
    Ipv4 destination = 0;
    int prefixLength = 0;
    std::uint32_t table = kMainRouteTable;
    RouteType type = RouteType::Unicast;
    std::uint8_t protocol = 0; // who made it (Linux's rtm_protocol); 0 when unsaid
    std::uint32_t metric = 0;
    unsigned interfaceIndex = 0; // as InterfaceDescription::index; 0 when the route names none
    std::optional<Ipv4> preferredSource;
    // The next hop of each of the route's paths, those of a nexthop object included; empty for
    // a route straight onto its link.
    std::vector<Ipv4> gateways;
};

// Replaces `found` with the IPv4 routes of every table, in the system's order. False, with
// `found` empty, when the tables cannot be read. Any user may read them.
bool ReadRoutes(std::vector<RouteEntry>& found);

// Whether `address` lies in the destination of `route`.
bool RouteCovers(const RouteEntry& route, Ipv4 address);

// The first of `routes` that sends traffic through `address` as a next hop; null when none.
const RouteEntry* RouteThrough(std::span<const RouteEntry> routes, Ipv4 address);
