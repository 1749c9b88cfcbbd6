// quillon-cli.exe: the assignment from a console or a script, with the window's start-up and
// procedure. Exit statuses are in app/cli_exit.h.
#include "app/cli_privileges.h"
#include "app/cli_run.h"
#include "assign/real_system_services.h"
#include "base/wide_text_win.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The arguments after the program name, as UTF-8: the C runtime's own are in the ANSI code
// page.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(Utf8FromWide(words[i]));
    }
    LocalFree(words);
    return args;
}

} // namespace

int main() {
    // Ctrl+C, Ctrl+Break and closing the console are held back during a run and end the
    // program once it has removed its ARP entry and route.
    RealSystemServices services;
    return RunCli(Arguments(), services, stdout, stderr, CliCannotRun());
}
