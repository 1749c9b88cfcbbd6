#include "net/interface_changes_linux.h"

#include <array>
#include <cerrno>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

InterfaceChanges::InterfaceChanges()
    : m_socket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR, SOCK_NONBLOCK), m_problem(m_socket.OpenProblem()) {
}

bool InterfaceChanges::Drain() {
    const int fd = m_socket.Descriptor();
    if (fd < 0) {
        return false;
    }
    bool changed = false;
    std::array<char, 8192> buffer{};
    for (;;) {
        const ssize_t size = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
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
