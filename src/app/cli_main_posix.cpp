// quillon-cli: the assignment from a terminal or a script, with the window's start-up and
// procedure. Exit statuses are in app/cli_exit.h.
#include "app/cli_run.h"
#include "assign/real_system_services.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A closed output pipe must not end a run half-way; the lines are lost, the run goes on
    // and removes what it added. Ctrl+C, a hang-up and SIGTERM are held back during a run and
    // end the program once it has removed its ARP entry and route.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    RealSystemServices services;
    return RunCli(args, services, stdout, stderr);
}
