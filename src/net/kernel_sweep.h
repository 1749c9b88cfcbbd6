#pragma once

#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

// A sweep of an adapter's subnet that needs no privilege: a UDP datagram to each address makes
// the system ask by ARP who holds it, and the neighbour table then tells who answered. It finds
// every host that answers ARP, those that drop echoes among them, but none without an address.
// Nothing reaches a host that answers: the datagram waits for the answer in the system and goes
// to the discard port.

// The subnet of an adapter, as the sweep takes it.
struct SweepSubnet {
    unsigned interfaceIndex = 0;
    Ipv4 local = 0;       // the adapter's own address, never asked for
    int prefixLength = 0; // 22 to 30 are swept whole; a larger subnet only the /22 around local
};

// The largest subnet swept: 1022 addresses, as a sweep by the helper takes.
inline constexpr int kWidestSweptPrefix = 22;
// Addresses asked for at once: the neighbour table holds at most 1024 entries by default
// (gc_thresh3) and keeps every unanswered one for seconds.
inline constexpr std::size_t kSweepRoundSize = 256;

// The addresses a sweep of `subnet` asks for, in order: its hosts, without the network and
// broadcast addresses and the adapter's own. None for a /31 or /32 (nothing but the two ends).
std::vector<Ipv4> SweepAddresses(const SweepSubnet& subnet);

// Asks the system to resolve each of `addresses` (at most kSweepRoundSize): a datagram to each.
// Returns how many could not be sent (no route, no memory); their hosts go unasked.
std::size_t SendSweepDatagrams(std::span<const Ipv4> addresses);

// Says when a round is over, given the table as it stands: when no address of the round waits
// for an answer, or once answers have stopped coming for kSweepQuietTime (and kSweepLeastWait
// has passed since the round was sent), or at the latest after kSweepMostWait.
inline constexpr std::chrono::milliseconds kSweepLeastWait{1000};
inline constexpr std::chrono::milliseconds kSweepQuietTime{500};
inline constexpr std::chrono::milliseconds kSweepMostWait{3500};

// The hosts that answered a sweep of `subnet`: the resolved neighbour entries of its interface
// for its addresses, those the table held before the sweep included. `stop`, looked at between
// rounds and while waiting, ends the sweep early with what was found so far. False when the
// neighbour table could not be read.
bool SweepThroughKernel(const SweepSubnet& subnet, const std::function<bool()>& stop,
                        std::vector<NeighbourEntry>& answered);
