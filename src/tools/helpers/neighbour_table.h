#pragma once

#include "net/address_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NetlinkSocket;

// One IPv4 entry of the kernel's neighbour (ARP) table.
struct Neighbour {
    int ifindex = 0;
    Ipv4 address = 0;
    std::string hardwareAddress; // as FormatHardwareAddress writes it; empty when unresolved
    std::uint16_t state = 0;     // NUD_* flags
    std::uint8_t protocol = 0;   // who made it (NDA_PROTOCOL); 0 when unsaid
};

// Whether `neighbour` is a static entry the arp tool made: permanent and marked.
bool IsQuillonEntry(const Neighbour& neighbour);

// The name of interface `ifindex`, or "interface <ifindex>" when it has gone.
std::string InterfaceName(int ifindex);

// "<address> has a static entry on <interface> that Quillon did not make".
std::string StaticEntryNotOurs(Ipv4 address, int ifindex);

// Whether `neighbour` was learnt from the network and still holds a hardware address.
bool IsLearntEntry(const Neighbour& neighbour);

// Adds the marked permanent entry address -> mac on interface `ifindex`; with `replace`, an
// entry already there is replaced, without it the kernel refuses with EEXIST. 0 or errno.
int SetPermanentNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address, const MacAddress& mac,
                          bool replace);

// Why the entry address -> mac may not go on interface `ifindex` over what `neighbours` hold,
// as a phrase starting with the address; empty when it may. It may not replace a permanent
// entry that is not the arp tool's, nor go in while the network has taught this computer
// another hardware address for `address` on any interface: that host holds the address.
std::string NeighbourConflict(const std::vector<Neighbour>& neighbours, int ifindex, Ipv4 address,
                              const MacAddress& mac);

// Makes address -> mac the marked permanent entry on interface `ifindex` unless
// NeighbourConflict says why not (then `conflict` holds the reason and the result is 0). An entry
// there that is not permanent is deleted first: replaced in place, a still-resolving entry
// would send the packets queued on it (echoes an earlier probe sent to the address) to the new
// hardware address, while deleting it drops them. 0 or errno.
int SetPermanentNeighbourAfresh(NetlinkSocket& socket, int ifindex, Ipv4 address,
                                const MacAddress& mac, std::string& conflict);

// Deletes the entry for `address` on interface `ifindex`. 0 or errno.
int DeleteNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address);

// Deletes every entry for `address` among `neighbours` with `deleteOn` (interface index -> 0 or
// errno), going on past a failure so that no interface keeps its entry because another
// refused. An entry gone since the listing counts as deleted. 0, ENOENT when no entry was for
// `address`, or the first failure's errno.
int DeleteEveryEntryFor(const std::vector<Neighbour>& neighbours, Ipv4 address,
                        const std::function<int(int ifindex)>& deleteOn);

// The IPv4 neighbour table in the kernel's order. 0 or errno.
int ListNeighbours(NetlinkSocket& socket, std::vector<Neighbour>& neighbours);
