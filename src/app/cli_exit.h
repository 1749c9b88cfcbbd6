#pragma once

// Exit statuses of quillon-cli, for one device and for a batch. A run that a request to end
// (Ctrl+C, a hang-up, SIGTERM) interrupted ends by that request once it has cleaned up: the
// shell then sees 128 plus the signal's number (130 for Ctrl+C; on Windows 130 for Ctrl+C and
// Ctrl+Break), and --json's summary says the same.
enum CliExit : int {
    kCliAssigned = 0,     // the run completed: the device answered (every device of a batch)
    kCliNotAssigned = 1,  // the run ended without success (a device of a batch at least)
    kCliBadArguments = 2, // bad arguments or a bad list: nothing was run
    kCliNotReady = 3,     // start-up found a tool or a local address missing, or no host name
};
