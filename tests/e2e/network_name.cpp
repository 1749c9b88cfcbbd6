// Prints the name the journal gives the network namespace it runs in (the boot id and the
// namespace's cookie), so that a lab's script can write records as a run there would.
#include "assign/run_journal.h"

#include <cstdio>

int main() {
    const std::optional<std::string> network = CurrentNetworkStack();
    if (!network) {
        std::fputs("network_name: this system cannot name its network namespace\n", stderr);
        return 1;
    }
    std::printf("%s\n", network->c_str());
    return 0;
}
