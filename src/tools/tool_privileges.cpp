/*
 * Turns gathered privilege facts into the one status line a user sees, or an empty string when the
 * tools can change the tables. The checks run in a fixed order and the first that applies decides,
 * so a single line comes out even when several facts hold.
 */
#include "tools/tool_privileges.h"

namespace {

constexpr const char* kCannot = "The ARP and route tools cannot change the tables: ";

} // namespace

std::string ToolsCannotChangeTables(const ToolPrivilegeFacts& facts) {
    // Either fact settles the matter: with root set, a filled deniedTool still gives an empty
    // result.
    if (facts.root || facts.inheritsNetAdmin) {
        return {};
    }
    if (!facts.deniedTool.empty()) {
        return std::string(kCannot) + "add yourself to the group " QUILLON_TOOLS_GROUP
                                      " and log in again, or run as root";
    }
    if (!facts.toolWithoutCapability.empty()) {
        return std::string(kCannot) + facts.toolWithoutCapability +
               " lacks the capability cap_net_admin; give it with sudo setcap "
               "cap_net_admin=ep " +
               facts.toolWithoutCapability + ", or run as root";
    }
    if (!facts.nosuidDir.empty()) {
        return std::string(kCannot) + facts.nosuidDir +
               " lies on a file system mounted nosuid, where capabilities of files do not "
               "apply; run as root";
    }
    if (facts.noNewPrivileges) {
        return std::string(kCannot) + "this program runs with no_new_privs, which keeps the "
                                      "tools from their capability; run as root";
    }
    if (facts.capabilityBounded) {
        return std::string(kCannot) + "CAP_NET_ADMIN is outside this program's capability "
                                      "bounding set; run as root";
    }
    // Reached when no obstacle was recorded.
    return {};
}
