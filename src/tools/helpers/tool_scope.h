#pragma once

#include "net/address_text.h"
#include "net/route_table_linux.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/neighbour_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NetlinkSocket;

// With the capability CAP_NET_ADMIN on the arp and route files, every member of the tools'
// group may change the kernel's tables through them. For anyone but root the tools therefore
// do only what an assignment needs: a static ARP entry and a host route for one device's
// address, and their removal.

// True when the real user is not root: the tools then keep to the assignment's commands.
bool LimitedToAssignment();

// What the kernel's tables say about which addresses are not a device's to take, and where
// the traffic for an address goes now.
struct ScopeFacts {
    std::vector<InterfaceAddress> addresses; // this computer's own
    std::vector<RouteEntry> routes;          // of every table
    RuleTables ruleTables;                   // the tables the policy rules look up
    std::vector<Neighbour> neighbours;       // the ARP table
};

// Reads the addresses and the routes. 0 or errno.
int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts);

// Empty when `target` is a unicast host address of another computer that is nobody's gateway;
// otherwise why not, as a phrase starting with the address ("224.0.0.1 is a multicast
// address").
std::string ScopeRefusal(Ipv4 target, const ScopeFacts& facts);

// The rule that keeps a member's ARP entry or host route for `target` out of interface
// `ifindex` from taking traffic that goes elsewhere now. Empty when it may go in: `target` is
// on a subnet of that interface, or a private-use address (IsPrivateUseAddress) that no route
// of a table the policy rules look up covers beyond the default route; no route of any table
// is for `target` alone; and no entry on another interface has resolved `target` to another
// hardware address than `mac` (for a route, which names none: than the entry on `ifindex`).
// For a route, an administrator's static entry on `ifindex` refuses it too. Otherwise why not,
// as a phrase starting with the address. Needs every field of `facts`.
std::string MemberRefusal(Ipv4 target, int ifindex, const std::optional<MacAddress>& mac,
                          const ScopeFacts& facts);

// Reads the rules and the ARP table into `facts` (the addresses and routes read already) and
// checks the member rule above for the change `what`: kExitDone, or the exit status after
// reporting the kernel's error or the refusal, which says that root may do it.
int CheckMemberRule(NetlinkSocket& socket, std::string_view what, Ipv4 target, int ifindex,
                    const std::optional<MacAddress>& mac, ScopeFacts& facts);

// Empty when `mac` can be a device's own hardware address; otherwise why not, as a phrase
// starting with the address ("01-00-5e-00-00-01 is a group address").
std::string MacRefusal(const MacAddress& mac);

// Empty when the interface named `name` with the IFF_* `flags` resolves neighbours by ARP;
// otherwise why an ARP entry or route for a device cannot lead out of it ("lo is the loopback
// interface").
std::string InterfaceRefusal(const std::string& name, unsigned flags);

// Reads the flags of interface `ifindex` and checks it for the change `what`, as
// InterfaceRefusal: kExitDone, or the exit status after reporting the error or refusal.
int CheckArpInterface(std::string_view what, int ifindex);

// Reads the facts and checks `target` for the change `what` ("The route addition"): kExitDone,
// or the exit status after reporting the kernel's error or the refusal on standard error.
int CheckTarget(NetlinkSocket& socket, std::string_view what, Ipv4 target, ScopeFacts& facts);
