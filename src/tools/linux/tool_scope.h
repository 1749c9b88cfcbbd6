#pragma once

#include "net/address_text.h"
#include "tools/linux/interface_addresses.h"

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

// What the kernel's tables say about which addresses are not a device's to take.
struct ScopeFacts {
    std::vector<InterfaceAddress> addresses; // this computer's own
    std::vector<Ipv4> gateways;              // of every route in every table
};

// Reads the facts. 0 or errno.
int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts);

// Empty when `target` is a unicast host address of another computer that is nobody's gateway;
// otherwise why not, as a phrase starting with the address ("224.0.0.1 is a multicast
// address").
std::string ScopeRefusal(Ipv4 target, const ScopeFacts& facts);

// Reads the facts and checks `target` for the change `what` ("The route addition"): kExitDone,
// or the exit status after reporting the kernel's error or the refusal on standard error.
int CheckTarget(NetlinkSocket& socket, std::string_view what, Ipv4 target, ScopeFacts& facts);
