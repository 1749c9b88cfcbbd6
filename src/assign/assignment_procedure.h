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
    EchoesUnavailable, // the first echo series could not start (the sockets layer failed)
};

// What the Set button does: validates the hardware address, makes sure nothing answers at the
// wanted address, then tries each of `adapters` (the computer's own addresses) in turn until
// the device answers. Runs to its end synchronously; every step is reported through `host`,
// the computer is reached through `system` only.
AssignmentOutcome RunAssignment(AssignmentHost& host, SystemServices& system,
                                std::span<const std::string> adapters);

// Number of echoes in each probe series.
inline constexpr int kProbeEchoCount = 3;
