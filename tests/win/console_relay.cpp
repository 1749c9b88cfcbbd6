// A test-only stand-in for ARP.EXE and ROUTE.EXE under Wine, whose ARP.EXE is a stub and
// which has no ROUTE.EXE: installed under those names in a test prefix's system directory, it
// runs the project's Linux tool of its own name (arp or route, in QUILLON_RELAY_TOOL_DIR)
// through relay_end.sh (QUILLON_RELAY_SCRIPT), copies the tool's output to its own and exits
// with the tool's exit status. A deletion that finds nothing to delete is reported as the
// Windows tools report it, not by the Linux tools' own convention (exit status 3): a line
// "The route deletion failed: Element not found." and a non-zero exit status, so that nothing
// the Windows programs do rests on that convention. Every path is a Linux path; Wine shows / as
// drive Z:.
// In this order: each needs what the one before declares.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRelayFailed = 127;
// The Linux tools' exit status for a deletion that found nothing to delete.
constexpr int kLinuxNothingToDelete = 3;
// What ROUTE.EXE writes for a route that is not there; ARP.EXE words it alike.
constexpr const char* kRouteNotFound = "The route deletion failed: Element not found.\r\n";
constexpr const char* kArpNotFound = "The ARP entry deletion failed: Element not found.\r\n";
// The exit status the Windows tools end a failed deletion with.
constexpr int kWindowsDeletionFailed = 1;
constexpr long kAcceptSeconds = 30;

std::wstring Environment(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// The tool of this relay's own file name, lower case, without extension.
std::wstring ToolName() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.rfind(L'.'));
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(towlower(c));
    }
    return name;
}

// The Linux path as Wine's drive Z: shows it.
std::wstring DosPath(const std::wstring& unixPath) {
    std::wstring path = L"Z:" + unixPath;
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

std::wstring Quoted(const std::wstring& word) {
    return L"\"" + word + L"\"";
}

// Accepts one connection within the time limit; INVALID_SOCKET otherwise.
SOCKET AcceptOne(SOCKET listener) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval limit{kAcceptSeconds, 0};
    if (select(0, &ready, nullptr, nullptr, &limit) != 1) {
        return INVALID_SOCKET;
    }
    return accept(listener, nullptr, nullptr);
}

} // namespace

int main() {
    const std::wstring toolDir = Environment(L"QUILLON_RELAY_TOOL_DIR");
    const std::wstring script = Environment(L"QUILLON_RELAY_SCRIPT");
    if (toolDir.empty() || script.empty()) {
        std::fputs("relay: QUILLON_RELAY_TOOL_DIR and QUILLON_RELAY_SCRIPT must be set\n", stderr);
        return kRelayFailed;
    }

    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return kRelayFailed;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 2) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::fputs("relay: no listening socket\n", stderr);
        return kRelayFailed;
    }

    // bash relay_end.sh <port> <tool> <the arguments this relay got, word by word>
    std::wstring commandLine = Quoted(L"/bin/bash") + L" " + Quoted(script) + L" " +
                               std::to_wstring(ntohs(address.sin_port)) + L" " +
                               Quoted(toolDir + L"/" + ToolName());
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; words != nullptr && i < count; ++i) {
        commandLine += L" " + Quoted(words[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (CreateProcessW(DosPath(L"/bin/bash").c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       0, nullptr, nullptr, &startup, &child) == FALSE) {
        std::fprintf(stderr, "relay: cannot start bash (%lu)\n", GetLastError());
        return kRelayFailed;
    }
    // Under Wine these handles stand for nothing that can be waited for.
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    SOCKET output = AcceptOne(listener);
    if (output == INVALID_SOCKET) {
        std::fputs("relay: the tool never connected\n", stderr);
        return kRelayFailed;
    }
    // Held back until the exit status tells whether it is what Windows would write.
    std::string toolOutput;
    char buffer[4096];
    int received = 0;
    while ((received = recv(output, buffer, sizeof buffer, 0)) > 0) {
        toolOutput.append(buffer, static_cast<std::size_t>(received));
    }
    closesocket(output);

    SOCKET statusConnection = AcceptOne(listener);
    if (statusConnection == INVALID_SOCKET) {
        std::fputs("relay: no exit status from the tool\n", stderr);
        return kRelayFailed;
    }
    std::string status;
    while ((received = recv(statusConnection, buffer, sizeof buffer, 0)) > 0) {
        status.append(buffer, static_cast<std::size_t>(received));
    }
    closesocket(statusConnection);
    closesocket(listener);
    WSACleanup();
    if (status.empty()) {
        return kRelayFailed;
    }
    int exitStatus = std::atoi(status.c_str());
    const bool deletion =
        count > 1 && (std::wstring(words[1]) == L"-d" || std::wstring(words[1]) == L"delete");
    if (deletion && exitStatus == kLinuxNothingToDelete) {
        toolOutput = ToolName() == L"route" ? kRouteNotFound : kArpNotFound;
        exitStatus = kWindowsDeletionFailed;
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), toolOutput.data(),
              static_cast<DWORD>(toolOutput.size()), &written, nullptr);
    return exitStatus;
}
