/*
 * Closes a spawned child's surplus descriptors through glibc's own spawn action.
 */
#include "tools/spawn_close_from_posix.h"

// glibc 2.34 and later.
bool AddCloseFromAction(posix_spawn_file_actions_t& actions, int lowest) {
    return posix_spawn_file_actions_addclosefrom_np(&actions, lowest) == 0;
}
