#include "tools/tool_privileges.h"

#include <windows.h>

namespace {

// True when the process's token is elevated: what ARP.EXE and ROUTE.EXE, started by it, need
// to change the tables. The manifest asks for it; a process started otherwise may lack it.
bool Elevated() {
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

} // namespace

std::string ToolsCannotChangeTables(const std::string& /*toolDir*/) {
    if (Elevated()) {
        return {};
    }
    return "The ARP and route tools cannot change the tables: ARP.EXE and ROUTE.EXE need "
           "administrator rights; start Quillon as administrator";
}
