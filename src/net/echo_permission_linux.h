#pragma once

#include <optional>
#include <string>

// What decides whether a user other than root may open ICMP datagram sockets on Linux:
// net.ipv4.ping_group_range of this network namespace, which admits the groups from `low` to
// `high` (Debian's default "1 0" admits none), and the groups of the process.
struct EchoRangeFacts {
    std::optional<long> low; // nothing when the range cannot be read
    std::optional<long> high;
    std::optional<long> toolsGroup; // the id of the tools' group, when it exists
    bool inToolsGroup = false;      // the process holds it
    std::string userName;           // for the command that mends it
    long userGroup = 0;             // the process's own group
};

// The line for the status list when neither echo socket opens: why, and the command that
// mends it. When the range admits the tools' group, joining that group; otherwise a range
// that admits the tools' group (the user's own group when there is none) and every group the
// range admits now.
std::string EchoesNotAllowedLine(const EchoRangeFacts& facts);
