#include "tools/tool_privileges.h"

#include "tools/elevation_win.h"

#include <windows.h>

// quillon.exe's manifest asks for elevation; quillon-cli.exe's does not, and a process started
// otherwise may lack it.
bool ProcessIsElevated() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == FALSE) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool known =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
    CloseHandle(token);
    return known && elevation.TokenIsElevated != 0;
}

std::string ToolsCannotChangeTables(const std::string& /*toolDir*/) {
    if (ProcessIsElevated()) {
        return {};
    }
    return "The ARP and route tools cannot change the tables: ARP.EXE and ROUTE.EXE need "
           "administrator rights; start Quillon as administrator";
}
