#pragma once

// The exit status by which the project's arp and route tools say that a deletion found
// nothing to delete: the usual outcome of the deletions that open an assignment, and no
// failure worth showing.
inline constexpr int kToolExitNothingToDelete = 3;

// The exit status by which the arp tool says that a deletion removed what was Quillon's (if
// anything) and left a static entry that someone else made: no failure, but the user learns
// why an entry for the address stays.
inline constexpr int kToolExitLeftAlone = 4;
