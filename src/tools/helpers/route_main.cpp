// route: the IPv4 routing table through rtnetlink, with the command lines of the Windows tool.
#include "net/address_text.h"
#include "net/netlink_socket_linux.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/route_table.h"
#include "tools/helpers/tool_report.h"
#include "tools/helpers/tool_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "Usage: route add <destination> mask <netmask> <gateway> [metric <metric>]\n"
    "       route delete <destination> [mask <netmask>]\n"
    "       route print\n"
    "  add     adds a route; when <gateway> is one of this computer's addresses, the route\n"
    "          leads straight out of that interface with that address as source\n"
    "  delete  deletes the routes to <destination>; without a mask only the host routes\n"
    "          that this tool added\n"
    "  print   shows the IPv4 routing table\n"
    "  <metric> is 1 to 9999; <destination> may have no bits outside <netmask>.\n";

constexpr std::string_view kAddition = "The route addition";
constexpr std::string_view kDeletion = "The route deletion";
constexpr std::string_view kReading = "Reading the routing table";
constexpr std::string_view kOnlyAssignment =
    "users other than root may only run route add <destination> mask 255.255.255.255 "
    "<if_addr> and route delete <destination>";
constexpr std::uint32_t kMostMetric = 9999;

enum class Action { Add, Delete, Print };

struct RouteCommand {
    Action action = Action::Print;
    Ipv4 destination = 0;
    int prefixLength = 32;
    Ipv4 gateway = 0;
    std::uint32_t metric = 0;
    // A host route added through one of this computer's addresses with no metric, or deleted
    // with no mask: the two commands of an assignment.
    bool assignmentForm = false;
};

// The command words and keywords, in any case as on Windows.
bool IsWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

bool ParseAddress(std::string_view text, std::string_view role, Ipv4& address,
                  std::string& problem) {
    const std::optional<Ipv4> parsed = ParseIpv4(text);
    if (!parsed) {
        problem = "Bad " + std::string(role) + ": " + std::string(text);
        return false;
    }
    address = *parsed;
    return true;
}

// "mask <netmask>" at words[at]; the destination may have no bits outside it.
bool ParseMask(const std::vector<std::string_view>& words, std::size_t at, RouteCommand& command,
               std::string& problem) {
    if (!IsWord(words[at], "mask")) {
        problem = "Expected \"mask\" instead of: " + std::string(words[at]);
        return false;
    }
    Ipv4 mask = 0;
    if (!ParseAddress(words[at + 1], "netmask", mask, problem)) {
        return false;
    }
    const std::optional<int> prefixLength = MaskPrefixLength(mask);
    if (!prefixLength) {
        problem = "Bad netmask (its ones must be contiguous): " + std::string(words[at + 1]);
        return false;
    }
    if ((command.destination & ~mask) != 0) {
        problem = "Bad destination: " + FormatIpv4(command.destination) +
                  " has bits outside the netmask " + FormatIpv4(mask);
        return false;
    }
    command.prefixLength = *prefixLength;
    return true;
}

// Checks every word before anything touches the kernel; `problem` says what is wrong.
bool ParseCommand(const std::vector<std::string_view>& words, RouteCommand& command,
                  std::string& problem) {
    if (words.empty()) {
        return false;
    }
    const std::string_view verb = words[0];
    if (IsWord(verb, "print")) {
        command.action = Action::Print;
        if (words.size() != 1) {
            problem = "Too many arguments.";
            return false;
        }
        return true;
    }
    if (IsWord(verb, "add")) {
        command.action = Action::Add;
        if (words.size() != 5 && words.size() != 7) {
            problem = "Expected: add <destination> mask <netmask> <gateway> [metric <metric>]";
            return false;
        }
        if (!ParseAddress(words[1], "destination", command.destination, problem) ||
            !ParseMask(words, 2, command, problem) ||
            !ParseAddress(words[4], "gateway", command.gateway, problem)) {
            return false;
        }
        if (words.size() == 7) {
            const std::optional<std::uint32_t> metric = ParseNumber(words[6], 1, kMostMetric);
            if (!IsWord(words[5], "metric") || !metric) {
                problem = "Bad metric: " + std::string(words[5]) + " " + std::string(words[6]);
                return false;
            }
            command.metric = *metric;
        }
        command.assignmentForm = command.prefixLength == 32 && words.size() == 5;
        return true;
    }
    if (IsWord(verb, "delete")) {
        command.action = Action::Delete;
        if (words.size() != 2 && words.size() != 4) {
            problem = "Expected: delete <destination> [mask <netmask>]";
            return false;
        }
        command.assignmentForm = words.size() == 2;
        return ParseAddress(words[1], "destination", command.destination, problem) &&
               (words.size() == 2 || ParseMask(words, 2, command, problem));
    }
    problem = "Unknown command: " + std::string(verb);
    return false;
}

// For a user other than root: the two commands of an assignment, for a device's address only,
// the route leading straight out of one of this computer's interfaces. Kernel error, refusal,
// or kExitDone when the command may go ahead.
int CheckScope(NetlinkSocket& socket, const RouteCommand& command) {
    const std::string_view what = command.action == Action::Add      ? kAddition
                                  : command.action == Action::Delete ? kDeletion
                                                                     : kReading;
    if (!command.assignmentForm) {
        return ReportNotAllowed(what, kOnlyAssignment);
    }
    ScopeFacts facts;
    if (const int status = CheckTarget(socket, what, command.destination, facts);
        status != kExitDone) {
        return status;
    }
    if (command.action != Action::Add) {
        return kExitDone;
    }
    const std::optional<int> ifindex = InterfaceHolding(facts.addresses, command.gateway);
    if (!ifindex) {
        return ReportNotAllowed(what, FormatIpv4(command.gateway) +
                                          " is not an address of this computer");
    }
    return CheckArpInterface(what, *ifindex);
}

int AddCommandRoute(NetlinkSocket& socket, const RouteCommand& command) {
    std::vector<InterfaceAddress> addresses;
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        return ReportFailure(kAddition, error);
    }
    Route route;
    route.destination = command.destination;
    route.prefixLength = command.prefixLength;
    route.metric = command.metric;
    // A gateway that is one of our own addresses names the interface: the destination is
    // reached directly on that link, with that address as source.
    if (const std::optional<int> ifindex = InterfaceHolding(addresses, command.gateway)) {
        route.ifindex = *ifindex;
        route.preferredSource = command.gateway;
    } else {
        route.gateway = command.gateway;
    }
    const int error = AddRoute(socket, route);
    return error == 0 ? kExitDone : ReportFailure(kAddition, error);
}

int DeleteCommandRoutes(NetlinkSocket& socket, const RouteCommand& command) {
    int deleted = 0;
    // The bare form is the one Quillon runs: it removes only what the tool added.
    const bool onlyMarked = command.assignmentForm;
    const int error =
        DeleteRoutes(socket, command.destination, command.prefixLength, onlyMarked, deleted);
    if (error == ESRCH) {
        return ReportNothingToDelete(
            kDeletion, std::string(onlyMarked ? "no route of Quillon's to " : "no route to ") +
                           FormatIpv4(command.destination) + "/" +
                           std::to_string(command.prefixLength));
    }
    return error == 0 ? kExitDone : ReportFailure(kDeletion, error);
}

int PrintTable(NetlinkSocket& socket) {
    std::vector<InterfaceAddress> addresses;
    std::vector<Route> routes;
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (const int error = ListRoutes(socket, routes); error != 0) {
        return ReportFailure(kReading, error);
    }
    const char* const kRule =
        "===========================================================================\n";
    std::printf("%sIPv4 Route Table\n%sActive Routes:\n", kRule, kRule);
    std::printf("%-19s%16s%17s%16s%7s\n", "Network Destination", "Netmask", "Gateway", "Interface",
                "Metric");
    for (const Route& route : routes) {
        const std::string gateway = route.gateway ? FormatIpv4(*route.gateway) : "On-link";
        const std::optional<Ipv4> source = route.preferredSource
                                               ? route.preferredSource
                                               : FirstAddressOf(addresses, route.ifindex);
        const std::string interfaceAddress = source ? FormatIpv4(*source) : "-";
        std::printf("%19s%16s%17s%16s%7u\n", FormatIpv4(route.destination).c_str(),
                    FormatIpv4(PrefixMask(route.prefixLength)).c_str(), gateway.c_str(),
                    interfaceAddress.c_str(), route.metric);
    }
    std::printf("%s", kRule);
    return kExitDone;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + std::min(argc, 1), argv + argc);
    RouteCommand command;
    std::string problem;
    if (!ParseCommand(words, command, problem)) {
        return ReportUsage(problem, kUsage);
    }

    NetlinkSocket socket;
    if (LimitedToAssignment()) {
        if (const int status = CheckScope(socket, command); status != kExitDone) {
            return status;
        }
    }
    switch (command.action) {
    case Action::Add:
        return AddCommandRoute(socket, command);
    case Action::Delete:
        return DeleteCommandRoutes(socket, command);
    case Action::Print:
        return PrintTable(socket);
    }
    return kExitUsage;
}
