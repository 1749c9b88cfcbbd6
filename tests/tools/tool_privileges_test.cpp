// What start-up says when the arp and route tools cannot change the tables for this user.
#include "tools/tool_privileges.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const std::string kCannot = "The ARP and route tools cannot change the tables: ";

// An empty line means that nothing keeps the tools from changing the tables. Cases with two facts
// set pin down which one counts: root and inheritsNetAdmin silence the obstacles beside them, and
// of two obstacles only the first is reported.
TEST(ToolPrivilegesTest, OneLineForTheFirstObstacle) {
    // Starts from default facts and lets the case change a few, so each case shows only what
    // differs from a user without obstacles.
    const auto facts = [](auto change) {
        ToolPrivilegeFacts f;
        change(f);
        return f;
    };
    const std::pair<ToolPrivilegeFacts, std::string> cases[] = {
        {facts([](ToolPrivilegeFacts&) {}), ""},
        // Root's tools run as root: nothing else matters.
        {facts([](ToolPrivilegeFacts& f) {
             f.root = true;
             f.deniedTool = "/t/arp";
             f.noNewPrivileges = true;
         }),
         ""},
        {facts([](ToolPrivilegeFacts& f) {
             f.inheritsNetAdmin = true;
             f.toolWithoutCapability = "/t/arp";
         }),
         ""},
        {facts([](ToolPrivilegeFacts& f) {
             // The same tool is both denied and without its capability; the expected advice is
             // about the group, so the denial comes first.
             f.deniedTool = "/t/arp";
             f.toolWithoutCapability = "/t/arp";
         }),
         kCannot + "add yourself to the group quillon and log in again, or run as root"},
        {facts([](ToolPrivilegeFacts& f) { f.toolWithoutCapability = "/t/route"; }),
         kCannot + "/t/route lacks the capability cap_net_admin; give it with sudo setcap "
                   "cap_net_admin=ep /t/route, or run as root"},
        {facts([](ToolPrivilegeFacts& f) {
             // Both facts are set, but only the mount is named: no_new_privs gets its own line in
             // the next case, where it stands alone.
             f.nosuidDir = "/t";
             f.noNewPrivileges = true;
         }),
         kCannot + "/t lies on a file system mounted nosuid, where capabilities of files do "
                   "not apply; run as root"},
        {facts([](ToolPrivilegeFacts& f) { f.noNewPrivileges = true; }),
         kCannot + "this program runs with no_new_privs, which keeps the tools from their "
                   "capability; run as root"},
        {facts([](ToolPrivilegeFacts& f) { f.capabilityBounded = true; }),
         kCannot + "CAP_NET_ADMIN is outside this program's capability bounding set; run as "
                   "root"},
    };
    for (const auto& [given, line] : cases) {
        EXPECT_EQ(ToolsCannotChangeTables(given), line);
    }
}

TEST(ToolPrivilegesTest, RootsToolsCanChangeTheTables) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the answer for a user other than root depends on the machine";
    }
    // Given a directory instead of facts, so this call judges the real tools and the user running
    // the test.
    EXPECT_EQ(ToolsCannotChangeTables(QUILLON_TEST_TOOL_OUTPUT_DIR), "");
}

} // namespace
