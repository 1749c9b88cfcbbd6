#include "app/cli_privileges.h"

const char* CliPrivilegesNote() {
    return "Needs administrator rights: ARP.EXE and\n"
           "ROUTE.EXE refuse changes to anyone else; warnings say what is missing.\n";
}
