#pragma once

#include "net/address_text.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The devices heard on the wire, one entry per MAC address, as a discovery fills it: from
// what stations say of themselves (ARP, BOOTP and DHCP), from answers to a sweep and from the
// neighbour table. Toolkit-neutral: the windows and quillon-cli show it as they like.

using DeviceClock = std::chrono::steady_clock;

// How a device was heard, in the words of the protocol that told of it.
enum class HeardBy {
    ArpProbe,        // an ARP probe, sender 0.0.0.0: a device powering on, no address yet
    ArpAnnouncement, // an ARP announcement of its own address
    GratuitousArp,   // an unasked ARP reply for its own address
    Arp,             // an ordinary ARP request or reply
    DhcpDiscover,    // a DHCPDISCOVER: a device with no address looking for a server
    DhcpRequest,     // a DHCPREQUEST
    Bootp,           // a BOOTP request (or a DHCP message of another type)
    SweepAnswer,     // the answer to a sweep's request for its address
    NeighbourTable,  // an entry of this computer's neighbour table
};

// One report of a device, as a listener or a sweep makes it.
struct Sighting {
    MacAddress mac{};
    std::optional<Ipv4> address; // the address it holds by its own word; none for a probe
    unsigned adapterIndex = 0;   // the interface it was heard on
    HeardBy how = HeardBy::Arp;
    std::string hostName;    // DHCP option 12, as sent; empty when unsaid
    std::string vendorClass; // DHCP option 60, as sent; empty when unsaid
    DeviceClock::time_point when{};
};

// What the list knows of one device.
struct HeardDevice {
    MacAddress mac{};
    std::optional<Ipv4> address; // the last address it claimed; none while it has claimed none
    unsigned adapterIndex = 0;   // where it was last heard
    HeardBy how = HeardBy::Arp;  // how it was last heard
    std::string hostName;        // the last one sent
    std::string vendorClass;     // the last one sent
    DeviceClock::time_point firstHeard{};
    DeviceClock::time_point lastHeard{};
    // Another device of the list claims the same address. Proxy ARP (a router answering for
    // the hosts behind it) looks the same, so a conflict is a question, not a verdict.
    bool conflict = false;
};

// The device's last sighting as it stands in a list, to hand on to another list.
Sighting LastSighting(const HeardDevice& device);
// The device as one sighting alone tells of it: first and last heard then, no conflict known.
HeardDevice DeviceOf(const Sighting& sighting);

// What a sighting changed.
enum class DeviceChange {
    Added,   // a device not in the list (the oldest may have made room for it)
    Changed, // a device's address, host name, vendor class, adapter or how it was heard
    Heard,   // nothing but the time it was last heard
};

class DeviceList final {
public:
    // The most devices a list holds: a flood of frames from random MACs cannot grow it further.
    static constexpr std::size_t kMostDevices = 4096;

    explicit DeviceList(std::size_t most = kMostDevices);

    // Takes a sighting in; when a new device finds the list full, the one heard longest ago
    // leaves it. A sighting of a group or the zero MAC, which no device has, changes nothing
    // and gives nothing; an address of 0.0.0.0 counts as none.
    std::optional<DeviceChange> Hear(const Sighting& sighting);

    // The device with this MAC, its conflict mark up to date; nothing when not in the list.
    std::optional<HeardDevice> Find(const MacAddress& mac) const;

    // Every device, heard most recently first, conflict marks up to date.
    std::vector<HeardDevice> Devices() const;

    std::size_t Size() const;
    // How many devices left the list to make room for newer ones.
    std::size_t Dropped() const;

private:
    struct MacHash {
        std::size_t operator()(const MacAddress& mac) const;
    };
    using Entries = std::list<HeardDevice>; // most recently heard first

    void Claim(const std::optional<Ipv4>& address, int change);
    HeardDevice Marked(const HeardDevice& device) const;

    std::size_t m_most;
    Entries m_entries;
    std::unordered_map<MacAddress, Entries::iterator, MacHash> m_byMac;
    std::unordered_map<Ipv4, std::uint32_t> m_claims; // how many devices claim each address
    std::size_t m_dropped = 0;
};
