// quillon-cli: the assignment from a terminal or a script, with the window's start-up and
// procedure. Exit statuses are in app/cli_run.h.
#include "app/cli_run.h"
#include "ui/system_services.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A run must always end by removing the ARP entry and the route it added. A closed output
    // pipe, a hang-up or Ctrl+C must not end it half-way: Ctrl+C reaches the arp and route
    // tools too, and they inherit these settings, so the signals are ignored rather than
    // caught. SIGTERM still ends the program.
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP}) {
        std::signal(signal, SIG_IGN);
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    RealSystemServices services;
    return RunCli(args, services, stdout, stderr);
}
