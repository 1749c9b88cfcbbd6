#include "net/echo_permission.h"

#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether a socket of this kind opens; it is closed at once.
bool Opens(int type) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// The range as the kernel shows it, "1 0" when it admits no group; empty when unreadable.
std::string PingGroupRange() {
    std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
    long low = 0;
    long high = 0;
    if (!(file >> low >> high)) {
        return {};
    }
    return std::to_string(low) + " " + std::to_string(high);
}

} // namespace

std::string EchoesNotAllowed() {
    // The same two sockets the echo probe tries, in its order.
    if (Opens(SOCK_DGRAM) || Opens(SOCK_RAW)) {
        return {};
    }
    const std::string range = PingGroupRange();
    return "Echo requests are not allowed for this user: net.ipv4.ping_group_range" +
           (range.empty() ? std::string() : " (now \"" + range + "\")") +
           " must include one of its groups (group " + std::to_string(getgid()) +
           "), or run as root";
}
