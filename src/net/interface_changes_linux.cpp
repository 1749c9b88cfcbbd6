#include "net/interface_changes_linux.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

InterfaceChanges::InterfaceChanges() {
    m_fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_fd < 0) {
        m_problem = std::string("netlink socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_problem = std::string("netlink bind: ") + std::strerror(errno);
        close(m_fd);
        m_fd = -1;
    }
}

InterfaceChanges::~InterfaceChanges() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool InterfaceChanges::Drain() {
    if (m_fd < 0) {
        return false;
    }
    bool changed = false;
    std::array<char, 8192> buffer{};
    for (;;) {
        const ssize_t size = recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size > 0) {
            changed = true;
        } else if (size < 0 && errno == EINTR) {
            continue;
        } else if (size < 0 && errno == ENOBUFS) {
            changed = true; // notifications were lost: anything may have changed
        } else {
            // EAGAIN: all read. Anything else leaves nothing more to read now either.
            return changed;
        }
    }
}
