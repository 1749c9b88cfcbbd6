#pragma once

// The outcome of one echo series. The values are part of the contract with the
// assignment procedure and must not change.
enum class ProbeResult : int {
    Answered = 0,    // the last echo of the series got a valid reply
    StackFailed = 1, // the sockets layer failed to start; no echo was sent
    NoAnswer = 2,    // the last echo of the series got no valid reply
    NotAllowed = 3,  // the system let no echo of the series be sent (no permission)
};
