#include "support/ended_process.h"

#include <sys/wait.h>
#include <unistd.h>

// Forks a child that exits at once and collects it before returning its id.
std::int64_t EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and buffered output copied from the parent.
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}
