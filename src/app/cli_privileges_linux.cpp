#include "app/cli_privileges.h"

std::string CliCannotRun() {
    // quillon-cli runs as the user; the tools it starts carry their own privilege, and what
    // they lack is said under "Ready!".
    return {};
}

const char* CliPrivilegesNote() {
    return "Runs as you: the arp and route tools it starts\n"
           "need you in their group (" QUILLON_TOOLS_GROUP
           "), and so do the echo requests (the package\n"
           "admits that group to net.ipv4.ping_group_range); warnings say what is missing.\n";
}
