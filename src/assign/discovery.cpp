/*
 * Finds devices in two ways: by a sweep through the kernel, whose answers go straight into a
 * DeviceList, and by running the listen tool, whose output lines become sightings for a callback.
 * DiscoverySubnets picks what there is to sweep. ListenThroughTool starts the tool, feeds its
 * lines to a HeardLineReader and decides from the reader's counts when the sweeps are over, when
 * to stop and what went wrong. The reader depends on line order: a header of a known version comes
 * first, and an interface's listening line before its ARP and DHCP lines.
 */
#include "assign/discovery.h"

#include "tools/listen_tool.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <type_traits>

std::vector<SweepSubnet> DiscoverySubnets(std::span<const InterfaceDescription> adapters) {
    std::vector<SweepSubnet> subnets;
    for (const InterfaceDescription& adapter : adapters) {
        // A /30 is the smallest subnet taken, with two host addresses: this computer's and one
        // other.
        if (!adapter.hasAddress || adapter.pointToPoint || adapter.prefixLength > 30) {
            continue;
        }
        const Ipv4 mask = PrefixMask(std::max(adapter.prefixLength, kWidestSweptPrefix));
        // A second address in a subnet already listed sweeps nothing new.
        const bool listed = std::any_of(subnets.begin(), subnets.end(), [&](const SweepSubnet& s) {
            return s.interfaceIndex == adapter.index &&
                   std::max(s.prefixLength, kWidestSweptPrefix) ==
                       std::max(adapter.prefixLength, kWidestSweptPrefix) &&
                   (s.local & mask) == (adapter.address & mask);
        });
        if (!listed) {
            subnets.push_back({adapter.index, adapter.address, adapter.prefixLength});
        }
    }
    return subnets;
}

SweepOutcome SweepIntoList(std::span<const SweepSubnet> subnets, DeviceList& list,
                           const std::function<bool()>& stop) {
    SweepOutcome outcome;
    std::vector<NeighbourEntry> answered;
    for (const SweepSubnet& subnet : subnets) {
        if (stop && stop()) {
            break;
        }
        // A failure here ends the whole sweep, not just this subnet; devices from the subnets
        // before it stay in the list and in the count.
        if (!SweepThroughKernel(subnet, stop, answered)) {
            outcome.neighboursReadable = false;
            break;
        }
        ++outcome.subnetsSwept;
        // One time serves all the answers of a subnet, so among them the list's order follows the
        // order of `answered`, the last in front.
        const DeviceClock::time_point now = DeviceClock::now();
        for (const NeighbourEntry& entry : answered) {
            Sighting sighting;
            sighting.mac = *entry.linkAddress; // the sweep gives resolved entries only
            sighting.address = entry.address;
            sighting.adapterIndex = entry.interfaceIndex;
            sighting.how = HeardBy::SweepAnswer;
            sighting.when = now;
            list.Hear(sighting);
        }
    }
    return outcome;
}

namespace {

HeardBy HeardByOf(ArpKind kind) {
    switch (kind) {
    case ArpKind::Probe:
        return HeardBy::ArpProbe;
    case ArpKind::Announcement:
        return HeardBy::ArpAnnouncement;
    case ArpKind::GratuitousReply:
        return HeardBy::GratuitousArp;
    case ArpKind::Request:
    case ArpKind::Reply:
        break;
    }
    return HeardBy::Arp;
}

HeardBy HeardByOf(DhcpClientMessage::Type type) {
    switch (type) {
    case DhcpClientMessage::Type::Discover:
        return HeardBy::DhcpDiscover;
    case DhcpClientMessage::Type::Request:
        return HeardBy::DhcpRequest;
    case DhcpClientMessage::Type::Bootp:
    case DhcpClientMessage::Type::Other:
        break;
    }
    return HeardBy::Bootp;
}

} // namespace

Sighting DhcpSighting(const DhcpClientMessage& message, unsigned interfaceIndex,
                      DeviceClock::time_point when) {
    Sighting sighting;
    sighting.mac = message.clientMac;
    // Left unset when the client gives 0, so that DeviceList::Hear keeps an address the device
    // claimed earlier.
    if (message.clientIp != 0) {
        sighting.address = message.clientIp; // it holds one and says so
    }
    sighting.adapterIndex = interfaceIndex;
    sighting.how = HeardByOf(message.type);
    sighting.hostName = message.hostName;
    sighting.vendorClass = message.vendorClass;
    sighting.when = when;
    return sighting;
}

std::optional<Sighting> HeardLineReader::Take(std::string_view line, DeviceClock::time_point when) {
    const std::optional<HeardLine> heard = ParseHeardLine(line);
    const auto* header = heard ? std::get_if<HeardHeader>(&*heard) : nullptr;
    if (header != nullptr) {
        // The version known here is the default value of HeardHeader's own field. A header with
        // another one turns reading off, so it and the lines after it count as unreadable until a
        // header with the known version comes.
        m_versionKnown = header->version == HeardHeader{}.version;
    }
    if (!heard || !m_versionKnown) {
        ++m_unreadable;
        return std::nullopt;
    }
    Sighting sighting;
    sighting.when = when;
    if (const auto* listening = std::get_if<HeardListening>(&*heard)) {
        // Remembers the interface's own address and MAC, which the ARP branch needs to leave out
        // this computer's frames and to recognise replies sent to it.
        m_listening[listening->interfaceIndex] = *listening;
    } else if (std::holds_alternative<HeardSwept>(*heard)) {
        ++m_swept;
    } else if (const auto* end = std::get_if<HeardEnd>(&*heard)) {
        m_end = *end;
    } else if (const auto* arp = std::get_if<HeardArp>(&*heard)) {
        const auto on = m_listening.find(arp->interfaceIndex);
        if (on == m_listening.end() || arp->packet.senderMac == on->second.mac) {
            return std::nullopt; // not an interface the tool listens on, or this computer
        }
        sighting.mac = arp->packet.senderMac;
        sighting.address = HeldAddress(arp->packet);
        sighting.adapterIndex = arp->interfaceIndex;
        // A reply to both our address and our MAC is taken as the answer to a sweep's request; a
        // reply between two other stations stays ordinary ARP.
        const bool toUs = arp->kind == ArpKind::Reply && arp->packet.targetIp == on->second.local &&
                          arp->packet.targetMac == on->second.mac;
        sighting.how = toUs ? HeardBy::SweepAnswer : HeardByOf(arp->kind);
        return sighting;
    } else if (const auto* dhcp = std::get_if<HeardDhcp>(&*heard)) {
        if (!m_listening.contains(dhcp->interfaceIndex)) {
            return std::nullopt;
        }
        return DhcpSighting(dhcp->message, dhcp->interfaceIndex, when);
    }
    return std::nullopt;
}

std::uint32_t ListenToolSeconds(std::span<const SweepSubnet> subnets, std::uint32_t seconds) {
    std::size_t addresses = 0;
    for (const SweepSubnet& subnet : subnets) {
        addresses += SweepAddresses(subnet).size();
    }
    // Allows 4 ms an address plus 500 ms, rounds up to whole seconds and adds one more before the
    // listening time. For 254 addresses and 10 seconds: 1516 ms rounds up to 2 s, plus 1 and 10
    // gives 13, unless kListenRunSeconds is less. The limit is applied before the cast narrows the
    // value.
    const std::size_t sweepMs = addresses * 2 * 2 + 500;
    return static_cast<std::uint32_t>(
        std::min<std::size_t>((sweepMs + 999) / 1000 + 1 + seconds, kListenRunSeconds));
}

namespace {

// How long past its own time a run may go on before it counts as no longer answering: the tool
// ends at its time to the millisecond, and writes its last lines at once.
constexpr std::chrono::seconds kListenToolLateness{5};

} // namespace

// `stop` and `swept` may be empty, but `heard` is called unchecked and must be set. The callbacks
// run on the caller's thread, which stays here until the tool has been finished with.
ListenOutcome ListenThroughTool(const std::string& path, std::span<const SweepSubnet> subnets,
                                std::span<const InterfaceDescription> interfaces,
                                const ListenPlan& plan,
                                const std::function<void(const Sighting&)>& heard,
                                const std::function<void()>& swept,
                                const std::function<bool()>& stop) {
    const std::uint32_t runSeconds =
        plan.listenSeconds ? ListenToolSeconds(subnets, *plan.listenSeconds) : plan.runSeconds;
    std::vector<std::string> words{"--seconds", std::to_string(runSeconds)};
    if (!plan.sweep) {
        words.emplace_back("--no-sweep");
    }
    // An interface with several subnets is named to the tool once, and a subnet whose interface is
    // not in `interfaces` adds no name. The size of this set is also the number of swept lines the
    // loop below waits for.
    std::set<unsigned> named;
    for (const SweepSubnet& subnet : subnets) {
        for (const InterfaceDescription& description : interfaces) {
            if (description.index == subnet.interfaceIndex &&
                named.insert(description.index).second) {
                words.push_back(description.name);
            }
        }
    }
    ListenOutcome outcome;
    ListenRun run;
    outcome.problem = run.Start(path, words);
    if (!outcome.problem.empty()) {
        return outcome;
    }
    HeardLineReader reader;
    std::size_t sightings = 0;
    std::vector<std::string> lines;
    // Stamps sightings with the time their line is read here. Clearing `lines` at the end keeps
    // the last call, after Finish, from reporting any line twice.
    const auto take = [&] {
        for (const std::string& line : lines) {
            if (const std::optional<Sighting> sighting = reader.Take(line, DeviceClock::now())) {
                ++sightings;
                heard(*sighting);
            }
        }
        lines.clear();
    };
    // With a time to listen, that time counts from the end of the sweeps; the tool's own time,
    // which counts its sweep at its longest, ends it otherwise.
    using Clock = std::chrono::steady_clock;
    // A limit for a tool that hangs: with a run of 13 seconds, the loop gives up after 18.
    const Clock::time_point late =
        Clock::now() + std::chrono::seconds(runSeconds) + kListenToolLateness;
    std::optional<Clock::time_point> listenedEnough;
    // Without a sweep this is true from the start, so `swept` is never called and `listenedEnough`
    // stays unset; the tool's own time then ends the run.
    bool sweepsOver = !plan.sweep;
    bool outputOpen = true;
    while (!(stop && stop()) && (!listenedEnough || Clock::now() < *listenedEnough) &&
           Clock::now() < late) {
        // The read is given 200 ms at a time, so that the loop's conditions, `stop` among them,
        // are looked at again even while the tool is silent.
        outputOpen = run.ReadLines(std::chrono::milliseconds(200), kLongestHeardLine, lines);
        take();
        // Checked after take(), so that lines which came with the end of the output are still
        // reported.
        if (!outputOpen) {
            break;
        }
        if (!sweepsOver && reader.SubnetsSwept() >= named.size()) {
            sweepsOver = true;
            if (plan.listenSeconds) {
                listenedEnough = Clock::now() + std::chrono::seconds(*plan.listenSeconds);
            }
            if (swept) {
                swept();
            }
        }
    }
    // Judged before Finish, so that time spent ending the tool does not count as lateness. A tool
    // that closed its output has ended rather than hung, however late it is.
    const bool stoppedAnswering = outputOpen && Clock::now() >= late;
    // The last lines, the end line among them, may come only now, so they are taken in before the
    // reader's totals are used.
    const int status = run.Finish(kLongestHeardLine, lines);
    take();
    // Any one of these shows that the tool got to work, which separates a tool that never started
    // listening from one that broke off.
    outcome.heard = reader.Ended() || reader.SubnetsSwept() > 0 || sightings > 0;
    outcome.ended = reader.Ended();
    const std::string statusText = status < 0 ? "a signal" : "status " + std::to_string(status);
    // The first case that fits gives the message. A run cut short by `stop` or by the listening
    // time goes through the same checks, so it too needs the tool's end line to count as free of
    // problems.
    if (stoppedAnswering) {
        outcome.problem = "the listen tool stopped answering";
    } else if (!outcome.heard) {
        outcome.problem = "the listen tool ended with " + statusText;
    } else if (!outcome.ended) {
        outcome.problem = "the listen tool ended unexpectedly, with " + statusText;
    }
    outcome.subnetsSwept = reader.SubnetsSwept();
    outcome.frames = reader.Frames();
    outcome.malformed = reader.Malformed();
    outcome.unreadable = reader.Unreadable() + run.Overlong();
    return outcome;
}
