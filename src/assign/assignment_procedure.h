#pragma once

#include <span>
#include <string>

class AssignmentHost;
class SystemServices;

// How one press of Set ended.
enum class AssignmentOutcome {
    Complete,          // the device answered through one of the local addresses
    Failed,            // no local address got an answer: "Seting Failed !"
    AddressInUse,      // something already answers at the wanted address; nothing was changed
    InvalidMac,        // not started: the hardware address is not valid
    BlankAddress,      // not started: the IP address control is blank
    InvalidAddress,    // not started: no device can hold the wanted address
    EchoesUnavailable, // the first echo series could not start (the sockets layer failed)
    Stopped,           // a request to end the program came during the existence check
};

// What the Set button does: validates the hardware address, makes sure nothing answers at the
// wanted address, then tries each of `adapters` (the computer's own addresses) in turn until
// the device answers. Runs to its end synchronously; every step is reported through `host`,
// the computer is reached through `system` only.
AssignmentOutcome RunAssignment(AssignmentHost& host, SystemServices& system,
                                std::span<const std::string> adapters);

// Undoes what runs killed during a try left (see SystemServices::OpenJournal): for each target,
// deletes the host route, then the ARP entry, and writes one status line. Start-up calls it, and
// every run before it changes anything.
void UndoInterruptedRuns(AssignmentHost& host, SystemServices& system);

// Number of echoes in each probe series.
inline constexpr int kProbeEchoCount = 3;
