#include "app/cli_privileges.h"

#include "tools/elevation_win.h"

std::string CliCannotRun() {
    // The manifest asks for no elevation, so that the program runs in the console that started
    // it and its output and exit status reach the script; ARP.EXE and ROUTE.EXE then change the
    // tables only when that console was itself started as administrator.
    if (ProcessIsElevated()) {
        return {};
    }
    return "quillon-cli needs administrator rights and changed nothing: start it from a "
           "command prompt opened with \"Run as administrator\"";
}

const char* CliPrivilegesNote() {
    return "Needs administrator rights: start it from a\n"
           "command prompt opened with \"Run as administrator\"; ARP.EXE and ROUTE.EXE refuse\n"
           "changes to anyone else, and without them it exits with status 3 at once.\n";
}
