#pragma once

#include "assign/device_list.h"
#include "net/adapter_choice.h"
#include "net/heard_line.h"
#include "net/kernel_sweep.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Finding the devices on the adapters' links, for the front ends to list: the sweeps and what
// they put in a DeviceList.

// The subnets to sweep: each subnet of `adapters` (as UsableAdapters chose them) once, those of
// point-to-point links and the /31 and /32 ones left out, as they have no hosts to find.
std::vector<SweepSubnet> DiscoverySubnets(std::span<const InterfaceDescription> adapters);

// What the sweeps of a discovery found.
struct SweepOutcome {
    std::size_t subnetsSwept = 0;
    bool neighboursReadable = true; // false when the neighbour table could not be read
};

// Sweeps each of `subnets` through the kernel, one after the other, and puts every host that
// answered in `list`, heard as a sweep's answer at the time its subnet's sweep ended. `stop`
// ends it early, keeping what was found.
SweepOutcome SweepIntoList(std::span<const SweepSubnet> subnets, DeviceList& list,
                           const std::function<bool()>& stop);

// Follows a run of the listen tool through its lines (net/heard_line.h) and makes a sighting of
// each frame a device sent: ARP probes, announcements, requests and replies (a reply to this
// computer's own address, as the sweep asks, heard as a sweep's answer), and the BOOTP and
// DHCP messages of clients. Lines of another version of the format, lines before the first,
// and lines that do not parse are counted and otherwise ignored.
class HeardLineReader final {
public:
    std::optional<Sighting> Take(std::string_view line, DeviceClock::time_point when);

    std::size_t Unreadable() const { return m_unreadable; }
    std::size_t SubnetsSwept() const { return m_swept; }
    // The tool's own count at its end: frames heard, and those malformed (dropped, or a DHCP
    // message whose options ran past its end).
    bool Ended() const { return m_end.has_value(); }
    std::uint64_t Frames() const { return m_end ? m_end->frames : 0; }
    std::uint64_t Malformed() const { return m_end ? m_end->ignored : 0; }

private:
    bool m_versionKnown = false;
    std::map<unsigned, HeardListening> m_listening; // by interface index
    std::size_t m_unreadable = 0;
    std::size_t m_swept = 0;
    std::optional<HeardEnd> m_end;
};
