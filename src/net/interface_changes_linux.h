#pragma once

#include "net/netlink_socket_linux.h"

#include <string>

// A netlink socket that hears of the kernel's changes to network links and IPv4 addresses
// (rtnetlink's link and IPv4 address groups), for a window that follows the computer's
// adapters. It tells that something changed, not what: the interfaces are then read afresh.
class InterfaceChanges final {
public:
    InterfaceChanges();

    // The socket to wait on for reading; -1 when it could not be opened (Problem says why).
    int Descriptor() const { return m_socket.Descriptor(); }
    const std::string& Problem() const { return m_problem; }

    // Reads every notification waiting, without blocking. True when at least one came, or when
    // the kernel dropped some for want of room (which may have been anything).
    bool Drain();

private:
    NetlinkSocket m_socket;
    std::string m_problem;
};
