#pragma once

#include <cstdint>

// The id of a child process that has ended and been collected, for tests that need a process
// that no longer exists.
std::int64_t EndedProcessId();
