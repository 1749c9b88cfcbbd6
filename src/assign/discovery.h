#pragma once

#include "assign/device_list.h"
#include "net/adapter_choice.h"
#include "net/dhcp_client_message.h"
#include "net/heard_line.h"
#include "net/kernel_sweep.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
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

// A client's BOOTP or DHCP message to the servers as a sighting of the client, heard on
// interface `interfaceIndex` at `when`: its MAC, the address it says it holds (none while it
// has none), its host name and vendor class.
Sighting DhcpSighting(const DhcpClientMessage& message, unsigned interfaceIndex,
                      DeviceClock::time_point when);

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

// The longest run the listen tool grants a user other than root; asked for longer, it ends
// then anyway.
inline constexpr std::uint32_t kListenRunSeconds = 600;

// The whole time the listen tool needs to sweep `subnets` (each address asked twice, 2 ms
// apart, half a second for late answers), a second to spare, then listen `seconds`: at most
// kListenRunSeconds.
std::uint32_t ListenToolSeconds(std::span<const SweepSubnet> subnets, std::uint32_t seconds);

// One run of the listen tool.
struct ListenPlan {
    bool sweep = true; // sweep each subnet by ARP first
    // How long to listen once the sweeps are over, the run then ended; none: as long as the
    // run lasts, `runSeconds` in all.
    std::optional<std::uint32_t> listenSeconds;
    std::uint32_t runSeconds = kListenRunSeconds;
};

// What a run of the listen tool came to.
struct ListenOutcome {
    bool heard = false;  // the tool ran and spoke its format
    bool ended = false;  // it wrote its last line: its time was up, or it was asked to end
    std::string problem; // why it did not speak, died or stopped answering; empty when fine
    std::size_t subnetsSwept = 0;
    std::uint64_t frames = 0;
    std::uint64_t malformed = 0;
    std::size_t unreadable = 0; // lines that made no sense
};

// Runs the listen tool at `path` on the interfaces of `subnets` (named as `interfaces` name
// them) as `plan` says, hands each device's sighting to `heard` as it comes, and calls `swept`
// (when set) once every subnet's sweep is over. It ends with the run, or when `stop` turns
// true (looked at five times a second), or when the tool outlives its own time by seconds: it
// has stopped answering, and is killed.
ListenOutcome ListenThroughTool(const std::string& path, std::span<const SweepSubnet> subnets,
                                std::span<const InterfaceDescription> interfaces,
                                const ListenPlan& plan,
                                const std::function<void(const Sighting&)>& heard,
                                const std::function<void()>& swept,
                                const std::function<bool()>& stop);
