#pragma once

#include "net/target_address.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

class AssignmentHost;
class SystemServices;

// How one press of Set ended.
enum class AssignmentOutcome {
    Complete,          // the device answered through one of the local addresses
    AlreadySet,        // the device already answers at the wanted address; nothing was changed
    Failed,            // no local address got an answer: "Seting Failed !"
    AddressInUse,      // something already answers at the wanted address; nothing was changed
    InvalidMac,        // not started: the hardware address is not valid
    BlankAddress,      // not started: the IP address control is blank
    InvalidAddress,    // not started: no device can hold the wanted address
    EchoesUnavailable, // the first echo series could not be sent (sockets layer, permission)
    ToolsUnavailable,  // the ARP or the route tool could not be run before any try
    Stopped,           // a request to end the program came during the existence check
    AnotherRun,        // another run on this computer is setting the address (or that could not
                       // be ruled out); nothing was changed
};

// Whether the device, after a COMPLETE, answers at the address on its own once the static
// entry is gone.
enum class Confirmation {
    NotChecked,   // no COMPLETE, or the address lies outside the adapter's subnet
    Confirmed,    // it answers with its own hardware address
    NotConfirmed, // nothing answers, or another host does
};

// The computer's own addresses to try for the wanted address `target`, in the order to try
// them; asked once per run, just before the first try.
using AdapterOrder = std::function<std::vector<std::string>(const std::string& target)>;

// What the Set button does: validates the hardware address, refuses a wanted address that no
// device can hold (judged against this computer's addresses `ownSubnets`, as start-up found
// them), makes sure nothing answers at the wanted address, then tries each of the adapters
// `adaptersFor` names for it in turn until the device answers. Runs to its end synchronously;
// every step is reported through `host`, the computer is reached through `system` only. After
// a COMPLETE, `confirmation` (when given) says whether the device kept the address.
AssignmentOutcome RunAssignment(AssignmentHost& host, SystemServices& system,
                                const AdapterOrder& adaptersFor,
                                std::span<const LocalSubnet> ownSubnets,
                                Confirmation* confirmation = nullptr);

// Undoes what runs killed during a try left (see SystemServices::OpenJournal): for each target
// no other run holds, deletes the host route, then the ARP entry, and writes one status line;
// writes one line for each note dropped as one that can never apply. Start-up calls it, and
// every run before it changes anything.
void UndoInterruptedRuns(AssignmentHost& host, SystemServices& system);

// Number of echoes in each probe series.
inline constexpr int kProbeEchoCount = 3;
