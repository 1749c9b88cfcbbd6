#pragma once

#include <string>

// A netlink socket that hears of the kernel's changes to network links and IPv4 addresses
// (rtnetlink's link and IPv4 address groups), for a window that follows the computer's
// adapters. It tells that something changed, not what: the interfaces are then read afresh.
class InterfaceChanges final {
public:
    InterfaceChanges();
    ~InterfaceChanges();
    InterfaceChanges(const InterfaceChanges&) = delete;
    InterfaceChanges& operator=(const InterfaceChanges&) = delete;

    // The socket to wait on for reading; -1 when it could not be opened (Problem says why).
    int Descriptor() const { return m_fd; }
    const std::string& Problem() const { return m_problem; }

    // Reads every notification waiting, without blocking. True when at least one came, or when
    // the kernel dropped some for want of room (which may have been anything).
    bool Drain();

private:
    int m_fd = -1;
    std::string m_problem;
};
