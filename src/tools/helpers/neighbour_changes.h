#pragma once

// The arp tool's changes to the kernel's neighbour (ARP) table, over the entries the program's
// one reader gives (net/neighbour_table_linux.h).
#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <functional>
#include <string>
#include <vector>

class NetlinkSocket;

// The name of interface `ifindex`, or "interface <ifindex>" when it has gone.
std::string InterfaceName(unsigned ifindex);

// Whether `entry` was learnt from the network and still holds a hardware address.
bool IsLearntEntry(const NeighbourEntry& entry);

// Whether `entry` was set by hand: permanent.
bool IsStaticEntry(const NeighbourEntry& entry);

// "02-00-00-00-00-01": a hardware address as the tools write it, lower case.
std::string HardwareText(const MacAddress& mac);

// Adds the marked permanent entry address -> mac on interface `ifindex`; with `replace`, an
// entry already there is replaced, without it the kernel refuses with EEXIST. 0 or errno.
int SetPermanentNeighbour(NetlinkSocket& socket, unsigned ifindex, Ipv4 address,
                          const MacAddress& mac, bool replace);

// Why the entry address -> mac may not go on interface `ifindex` over what `entries` hold, as
// a phrase starting with the address; empty when it may. It may not replace a permanent entry
// that is not the arp tool's, nor go in while the network has taught this computer another
// hardware address for `address` on any interface: that host holds the address.
std::string NeighbourConflict(const std::vector<NeighbourEntry>& entries, unsigned ifindex,
                              Ipv4 address, const MacAddress& mac);

// Makes address -> mac the marked permanent entry on interface `ifindex` unless
// NeighbourConflict says why not (then `conflict` holds the reason and the result is 0). An entry
// there that is not permanent is deleted first: replaced in place, a still-resolving entry
// would send the packets queued on it (echoes an earlier probe sent to the address) to the new
// hardware address, while deleting it drops them. 0 or errno.
int SetPermanentNeighbourAfresh(NetlinkSocket& socket, unsigned ifindex, Ipv4 address,
                                const MacAddress& mac, std::string& conflict);

// Deletes the entry for `address` on interface `ifindex`. 0 or errno.
int DeleteNeighbour(NetlinkSocket& socket, unsigned ifindex, Ipv4 address);

// Deletes every entry for `address` among `entries` with `deleteOn` (interface index -> 0 or
// errno), going on past a failure so that no interface keeps its entry because another
// refused. An entry gone since the listing counts as deleted. 0, ENOENT when no entry was for
// `address`, or the first failure's errno.
int DeleteEveryEntryFor(const std::vector<NeighbourEntry>& entries, Ipv4 address,
                        const std::function<int(unsigned ifindex)>& deleteOn);
