#pragma once

// The exit status by which the project's arp and route tools say that a deletion found
// nothing to delete: the usual outcome of the deletions that open an assignment, and no
// failure worth showing.
inline constexpr int kToolExitNothingToDelete = 3;
