#include "net/address_lock_socket_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The supplementary groups of a connection's peer; Linux 4.13 and later.
#ifndef SO_PEERGROUPS
#define SO_PEERGROUPS 59
#endif

namespace {

// How many connections a holder's socket queues without taking them: each one only asks who
// holds the lock, and the holder never takes them, so the queue stays as short as it may.
// When it is full, the holder counts as one that does not say who it is.
constexpr int kQueuedAsks = 4;

// /proc/net/unix marks a listening socket with __SO_ACCEPTCON and a bound one that is no end of
// a connection as SS_UNCONNECTED.
constexpr unsigned long kListening = 1UL << 16;
constexpr unsigned kUnconnected = 1;

struct BoundSocket {
    unsigned long inode = 0;
    bool listening = false;
};

socklen_t LockAddress(Ipv4 address, sockaddr_un& socketAddress) {
    const std::string name = AddressLockName(address);
    socketAddress = {};
    socketAddress.sun_family = AF_UNIX;
    // The abstract namespace: a zero byte first, and the name's length is the address's.
    std::memcpy(socketAddress.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// The socket bound to the lock of `address` in this network namespace, from the kernel's list
// of Unix sockets (where an abstract name starts with '@'): 0 with `found` empty when no
// socket is bound to it, or errno. The connections queued on a holder carry its name too; they
// are ends of connections, and passed over.
int FindBoundSocket(Ipv4 address, std::optional<BoundSocket>& found) {
    found.reset();
    std::ifstream list("/proc/net/unix");
    if (!list) {
        return errno != 0 ? errno : EIO;
    }
    const std::string wanted = "@" + AddressLockName(address);
    std::string line;
    std::getline(list, line); // the heading
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string slot;
        unsigned long references = 0;
        unsigned long protocol = 0;
        unsigned long flags = 0;
        unsigned type = 0;
        unsigned state = 0;
        unsigned long inode = 0;
        if (!(fields >> slot >> std::hex >> references >> protocol >> flags >> type >> state >>
              std::dec >> inode)) {
            continue;
        }
        std::string path;
        fields.get(); // the blank before the name
        std::getline(fields, path);
        if (path == wanted && state == kUnconnected) {
            found = BoundSocket{inode, (flags & kListening) != 0};
            return 0;
        }
    }
    return list.bad() ? EIO : 0;
}

// Who listens on the lock of `address`, as the kernel recorded it when the holder began to
// listen; nothing when it takes no connection.
std::optional<LockHolder> AskHolder(Ipv4 address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    sockaddr_un socketAddress{};
    const socklen_t length = LockAddress(address, socketAddress);
    std::optional<LockHolder> holder;
    ucred credentials{};
    socklen_t credentialsLength = sizeof credentials;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &credentialsLength) == 0) {
        holder = LockHolder{true, credentials.pid, credentials.uid, credentials.gid, {}};
        std::vector<gid_t> groups(16);
        socklen_t groupsLength = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        int asked = getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &groupsLength);
        if (asked != 0 && errno == ERANGE) {
            groups.resize(groupsLength / sizeof(gid_t));
            asked = getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &groupsLength);
        }
        if (asked == 0) {
            groups.resize(groupsLength / sizeof(gid_t));
            holder->groups = std::move(groups);
        }
    }
    close(fd);
    return holder;
}

} // namespace

std::string AddressLockName(Ipv4 address) {
    return "quillon/address/" + FormatIpv4(address);
}

int BindAddressLock(Ipv4 address, int& fd) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    sockaddr_un socketAddress{};
    const socklen_t length = LockAddress(address, socketAddress);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0 ||
        listen(fd, kQueuedAsks) != 0) {
        const int error = errno;
        close(fd);
        fd = -1;
        return error;
    }
    return 0;
}

int FindAddressLockHolder(Ipv4 address, std::optional<LockHolder>& holder) {
    holder.reset();
    std::optional<BoundSocket> bound;
    if (const int error = FindBoundSocket(address, bound); error != 0 || !bound) {
        return error;
    }
    if (bound->listening) {
        holder = AskHolder(address);
    }
    if (!holder) {
        holder = LockHolder{};
    }
    return 0;
}

bool HolderCounts(const LockHolder& holder, uid_t self, std::optional<gid_t> toolsGroup) {
    if (!holder.identified || holder.uid == 0 || holder.uid == self) {
        return true;
    }
    return toolsGroup &&
           (holder.gid == *toolsGroup || std::find(holder.groups.begin(), holder.groups.end(),
                                                   *toolsGroup) != holder.groups.end());
}

std::optional<gid_t> FileGroup(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_gid;
}

std::string DescribeHolder(const LockHolder& holder) {
    if (!holder.identified) {
        return "a process that does not say which";
    }
    return "process " + std::to_string(holder.pid) + " of user " + std::to_string(holder.uid);
}

bool ProcessHoldsAddressLock(pid_t pid, Ipv4 address) {
    std::optional<BoundSocket> bound;
    if (FindBoundSocket(address, bound) != 0 || !bound) {
        return false;
    }
    const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(directory.c_str());
    if (descriptors == nullptr) {
        return false;
    }
    const std::string wanted = "socket:[" + std::to_string(bound->inode) + "]";
    bool holds = false;
    while (const dirent* entry = readdir(descriptors)) {
        char target[64];
        const ssize_t length =
            readlinkat(dirfd(descriptors), entry->d_name, target, sizeof target - 1);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == wanted) {
            holds = true;
            break;
        }
    }
    closedir(descriptors);
    return holds;
}
