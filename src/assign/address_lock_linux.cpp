#include "assign/address_lock.h"

#include "net/address_lock_socket_linux.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// A name that keeps being taken and let go between a bind and the look at its holder.
constexpr int kMostAttempts = 8;

} // namespace

void AddressLock::ReleaseHandle() {
    if (m_handle == kNone) {
        return;
    }
    // Closing the only descriptor of the socket frees its name.
    close(static_cast<int>(m_handle));
    m_handle = kNone;
}

LockResult AddressLock::Take(const std::string& toolDir, Ipv4 address, AddressLock& lock,
                             std::string& error) {
    lock.Release();
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        int fd = -1;
        const int bound = BindAddressLock(address, fd);
        if (bound == 0) {
            lock.m_handle = fd;
            return LockResult::Taken;
        }
        if (bound != EADDRINUSE) {
            error = "@" + AddressLockName(address) + ": " + std::strerror(bound);
            return LockResult::Failed;
        }
        std::optional<LockHolder> holder;
        if (const int found = FindAddressLockHolder(address, holder); found != 0) {
            error = std::string("/proc/net/unix: ") + std::strerror(found);
            return LockResult::Failed;
        }
        if (!holder) {
            continue; // let go since the bind
        }
        // The same test the tools make of a holder before they change the address's entries.
        if (HolderCounts(*holder, getuid(), FileGroup(toolDir + "/arp"))) {
            return LockResult::HeldElsewhere;
        }
        if (TakeInProcess(address, lock) != LockResult::Taken) {
            return LockResult::HeldElsewhere;
        }
        error = DescribeHolder(*holder);
        return LockResult::Ignored;
    }
    error = "@" + AddressLockName(address) + " keeps changing hands";
    return LockResult::Failed;
}
