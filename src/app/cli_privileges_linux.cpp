#include "app/cli_privileges.h"

const char* CliPrivilegesNote() {
    return "Runs as you: the arp and route tools it starts\n"
           "need you in their group (" QUILLON_TOOLS_GROUP
           "), the echo requests need your group in\n"
           "net.ipv4.ping_group_range; warnings say what is missing.\n";
}
