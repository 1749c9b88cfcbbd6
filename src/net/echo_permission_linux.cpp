/*
 * Finds out whether this process can open an ICMP socket by opening one, and explains a refusal.
 * Only when both socket kinds fail does it gather the facts (the kernel's group range, the tools'
 * group, the user) and pass them to EchoesNotAllowedLine, which builds the text from those facts
 * alone and asks the system nothing.
 */
#include "net/echo_permission_linux.h"
#include "net/echo_permission.h"

#include <algorithm>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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

// The effective group is compared separately because getgroups need not list it among the
// supplementary groups.
bool HoldsGroup(gid_t group) {
    if (getegid() == group) {
        return true;
    }
    // With size 0 getgroups only returns how many groups there are, to size the vector.
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // The set may have changed since the count: a larger one makes this call fail, a smaller one
    // leaves a tail that the resize below cuts off.
    const int read = getgroups(count, groups.data());
    if (read < 0) {
        return false;
    }
    groups.resize(static_cast<std::size_t>(read));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

EchoRangeFacts ReadFacts() {
    EchoRangeFacts facts;
    std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
    long low = 0;
    long high = 0;
    // Both numbers must parse; otherwise low and high both stay empty and the line leaves the
    // range out.
    if (file >> low >> high) {
        facts.low = low;
        facts.high = high;
    }
    if (const group* tools = getgrnam(QUILLON_TOOLS_GROUP)) {
        facts.toolsGroup = static_cast<long>(tools->gr_gid);
        facts.inToolsGroup = HoldsGroup(tools->gr_gid);
    }
    if (const passwd* user = getpwuid(getuid())) {
        facts.userName = user->pw_name;
    }
    facts.userGroup = static_cast<long>(getgid());
    return facts;
}

} // namespace

// Three outcomes: range unreadable, range fine but the user outside the tools' group, or range to
// be widened.
std::string EchoesNotAllowedLine(const EchoRangeFacts& facts) {
    std::string line = "Echo requests are not allowed for this user: net.ipv4.ping_group_range";
    if (!facts.low || !facts.high) {
        return line + " must include one of its groups, or run as root";
    }
    const long low = *facts.low;
    const long high = *facts.high;
    line += " (now \"" + std::to_string(low) + " " + std::to_string(high) + "\")";
    const bool admitsSome = low <= high;
    if (facts.toolsGroup && admitsSome && low <= *facts.toolsGroup && *facts.toolsGroup <= high &&
        !facts.inToolsGroup) {
        const std::string user = facts.userName.empty() ? "<user>" : facts.userName;
        return line +
               " admits the group " QUILLON_TOOLS_GROUP ", which this user is not in; "
               "join it with: sudo adduser " +
               user + " " QUILLON_TOOLS_GROUP ", then log in again";
    }
    // A range that keeps every group the present one admits.
    const long group = facts.toolsGroup.value_or(facts.userGroup);
    // Widens just enough to take in the group: "100 200" with group 995 becomes "100 995". An
    // empty range such as "1 0" has no bounds worth keeping, so it becomes "995 995".
    const long newLow = admitsSome ? std::min(low, group) : group;
    const long newHigh = admitsSome ? std::max(high, group) : group;
    const std::string whose =
        facts.toolsGroup ? "the group " QUILLON_TOOLS_GROUP : "this user's group";
    return line + " admits none of this user's groups; an administrator admits " + whose +
           " with: sudo sysctl -w net.ipv4.ping_group_range=\"" + std::to_string(newLow) + " " +
           std::to_string(newHigh) + "\" (and the same line in /etc/sysctl.d to keep it)";
}

std::string EchoesNotAllowed() {
    // The same two sockets the echo probe tries, in its order.
    if (Opens(SOCK_DGRAM) || Opens(SOCK_RAW)) {
        return {};
    }
    return EchoesNotAllowedLine(ReadFacts());
}
