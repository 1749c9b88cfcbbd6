/*
 * Reads the IPv4 address table over netlink into a vector and answers questions about it by plain
 * scans. The lookups take the vector that ListInterfaceAddresses filled and ask the kernel
 * nothing, so their answers are as old as that dump. ReadInterfaceFlags stands apart: it asks the
 * kernel afresh through a short-lived socket.
 */
#include "tools/helpers/interface_addresses.h"

#include "net/netlink_socket_linux.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int ListInterfaceAddresses(NetlinkSocket& socket, std::vector<InterfaceAddress>& addresses) {
    static constexpr AttributeRule kRules[] = {{IFA_LOCAL, MNL_TYPE_U32},
                                               {IFA_ADDRESS, MNL_TYPE_U32}};
    return DumpIpv4Table<ifaddrmsg>(
        socket, RTM_GETADDR, RTM_NEWADDR, kRules, [&] { addresses.clear(); },
        [&](const ifaddrmsg& entry, const std::vector<const nlattr*>& attributes) {
            // On a point-to-point link IFA_ADDRESS is the peer; IFA_LOCAL is always our own.
            std::optional<Ipv4> local = AttributeIpv4(attributes[IFA_LOCAL]);
            if (!local) {
                local = AttributeIpv4(attributes[IFA_ADDRESS]);
            }
            // An entry with neither attribute is skipped and does not fail the dump.
            if (local) {
                addresses.push_back({static_cast<int>(entry.ifa_index), *local,
                                     static_cast<int>(entry.ifa_prefixlen)});
            }
        });
}

std::optional<int> InterfaceHolding(const std::vector<InterfaceAddress>& addresses, Ipv4 address) {
    for (const InterfaceAddress& entry : addresses) {
        if (entry.address == address) {
            return entry.ifindex;
        }
    }
    return std::nullopt;
}

std::optional<int> InterfaceOnSubnetOf(const std::vector<InterfaceAddress>& addresses,
                                       Ipv4 address) {
    std::optional<int> best;
    // Starting below 0 lets even a /0 entry win when nothing longer matches.
    int bestLength = -1;
    for (const InterfaceAddress& entry : addresses) {
        const Ipv4 mask = PrefixMask(entry.prefixLength);
        if ((entry.address & mask) == (address & mask) && entry.prefixLength > bestLength) {
            best = entry.ifindex;
            bestLength = entry.prefixLength;
        }
    }
    return best;
}

std::optional<Ipv4> FirstAddressOf(const std::vector<InterfaceAddress>& addresses, int ifindex) {
    for (const InterfaceAddress& entry : addresses) {
        if (entry.ifindex == ifindex) {
            return entry.address;
        }
    }
    return std::nullopt;
}

int ReadInterfaceFlags(int ifindex, std::string& name, unsigned& flags) {
    ifreq request{};
    // SIOCGIFFLAGS finds the interface by name, so the index is turned into one first, written
    // straight into the request.
    if (if_indextoname(static_cast<unsigned>(ifindex), request.ifr_name) == nullptr) {
        return errno;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    const int result = ioctl(fd, SIOCGIFFLAGS, &request);
    // errno is saved before close, which may overwrite it.
    const int error = result < 0 ? errno : 0;
    close(fd);
    if (error != 0) {
        return error;
    }
    name = request.ifr_name;
    // ifr_flags is a signed short: without the cast through unsigned short, a set bit 15 would
    // spread into the upper bits, 0x8000 becoming 0xffff8000.
    flags = static_cast<unsigned short>(request.ifr_flags);
    return 0;
}
