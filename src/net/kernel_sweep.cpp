/*
 * Finds the neighbours of a subnet by making the kernel resolve them. The subnet becomes an
 * ascending list of addresses, which is cut into rounds; each round is sent datagrams, and the
 * neighbour table is then polled until the round settles. The answers are not gathered per round
 * but taken from one last reading of the table, filtered by interface, state and address. The
 * binary searches rely on that ascending order.
 */
#include "net/kernel_sweep.h"

#include <algorithm>
#include <thread>

namespace {

// How often the table is read while a round waits for answers.
constexpr std::chrono::milliseconds kSweepLook{50};

bool Resolved(NeighbourState state) {
    switch (state) {
    case NeighbourState::Reachable:
    case NeighbourState::Stale:
    case NeighbourState::Delay:
    case NeighbourState::Probe:
        return true;
    default:
        return false; // asked and not answered, failed, set by hand, or no ARP at all
    }
}

bool InRound(std::span<const Ipv4> round, Ipv4 address) {
    return std::binary_search(round.begin(), round.end(), address);
}

// Waits for the answers to one round, reading the table until the round is over.
bool AwaitRound(const SweepSubnet& subnet, std::span<const Ipv4> round,
                const std::function<bool()>& stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point sent = Clock::now();
    // Starting at the send time lets a round that gets no answer at all become quiet too.
    Clock::time_point lastAnswer = sent;
    std::size_t answers = 0;
    std::vector<NeighbourEntry> table;
    while (true) {
        if (!ReadNeighbourTable(table)) {
            return false;
        }
        std::size_t resolved = 0;
        bool waiting = false;
        for (const NeighbourEntry& entry : table) {
            if (entry.interfaceIndex != subnet.interfaceIndex || !InRound(round, entry.address)) {
                continue;
            }
            resolved += Resolved(entry.state) ? 1u : 0u;
            waiting = waiting || entry.state == NeighbourState::Incomplete;
        }
        const Clock::time_point now = Clock::now();
        // A fall in the count restarts the quiet time as well, since any difference counts as
        // news.
        if (resolved != answers) {
            answers = resolved;
            lastAnswer = now;
        }
        // Quiet ends a round even while entries are still Incomplete, so silent addresses need not
        // use up the longest wait.
        const bool quiet = now - sent >= kSweepLeastWait && now - lastAnswer >= kSweepQuietTime;
        if (!waiting || quiet || now - sent >= kSweepMostWait || (stop && stop())) {
            return true;
        }
        std::this_thread::sleep_for(kSweepLook);
    }
}

} // namespace

std::vector<Ipv4> SweepAddresses(const SweepSubnet& subnet) {
    std::vector<Ipv4> addresses;
    if (subnet.prefixLength < 0 || subnet.prefixLength > 30) {
        return addresses;
    }
    // The larger prefix is the smaller block, so a very wide subnet shrinks to the block around
    // the local address.
    const int prefix = std::max(subnet.prefixLength, kWidestSweptPrefix);
    const Ipv4 mask = PrefixMask(prefix);
    const Ipv4 network = subnet.local & mask;
    const Ipv4 broadcast = network | ~mask;
    // In a subnet wider than swept, the swept block's ends may be hosts: only the whole
    // subnet's own network and broadcast addresses are left out.
    const Ipv4 subnetMask = PrefixMask(subnet.prefixLength);
    const Ipv4 subnetNetwork = subnet.local & subnetMask;
    const Ipv4 subnetBroadcast = subnetNetwork | ~subnetMask;
    for (Ipv4 address = network;; ++address) {
        if (address != subnetNetwork && address != subnetBroadcast && address != subnet.local) {
            addresses.push_back(address);
        }
        if (address == broadcast) {
            break;
        }
    }
    return addresses;
}

bool SweepThroughKernel(const SweepSubnet& subnet, const std::function<bool()>& stop,
                        std::vector<NeighbourEntry>& answered) {
    answered.clear();
    const std::vector<Ipv4> addresses = SweepAddresses(subnet); // in order: rounds are sorted
    for (std::size_t at = 0; at < addresses.size(); at += kSweepRoundSize) {
        if (stop && stop()) {
            // Stopping is no failure: what has been answered so far is still collected below.
            break;
        }
        const std::span<const Ipv4> round =
            std::span(addresses).subspan(at, std::min(kSweepRoundSize, addresses.size() - at));
        SendSweepDatagrams(round);
        if (!AwaitRound(subnet, round, stop)) {
            return false;
        }
    }
    // Read afresh over all addresses, so an answer that came after its own round ended still
    // counts.
    std::vector<NeighbourEntry> table;
    if (!ReadNeighbourTable(table)) {
        return false;
    }
    for (const NeighbourEntry& entry : table) {
        if (entry.interfaceIndex == subnet.interfaceIndex && Resolved(entry.state) &&
            entry.linkAddress &&
            std::binary_search(addresses.begin(), addresses.end(), entry.address)) {
            answered.push_back(entry);
        }
    }
    return true;
}
