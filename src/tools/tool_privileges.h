#pragma once

#include <string>

// Whether the arp and route tools in `toolDir`, started by this process, can change the
// kernel's ARP table and routes. Empty when they can; otherwise one line saying why not and
// how to mend it, for the status list at start-up.
std::string ToolsCannotChangeTables(const std::string& toolDir);

// What decides it, gathered from the system.
struct ToolPrivilegeFacts {
    bool root = false;                 // the process runs as root, so the tools do too
    bool inheritsNetAdmin = false;     // CAP_NET_ADMIN in the process's ambient set
    std::string deniedTool;            // the first tool this user may not start; empty: none
    std::string toolWithoutCapability; // the first tool whose file lacks cap_net_admin=ep
    bool noNewPrivileges = false;      // no_new_privs: started programs gain no capability
    bool capabilityBounded = false;    // CAP_NET_ADMIN is outside the bounding set
    std::string nosuidDir;             // toolDir when its file system ignores file capabilities
};

// The line for `facts`, as ToolsCannotChangeTables gives it.
std::string ToolsCannotChangeTables(const ToolPrivilegeFacts& facts);
