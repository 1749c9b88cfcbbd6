#pragma once

#include <spawn.h>

// Adds to `actions` the closing, in the child, of every descriptor from `lowest` up, even those
// other threads opened without close-on-exec. False when the system cannot. POSIX has no such
// action; each system that offers one provides this function in a file of its own.
bool AddCloseFromAction(posix_spawn_file_actions_t& actions, int lowest);
