#pragma once

#include "net/echo_error.h"

#include <array>
#include <cstdint>
#include <ostream>

// What counts as an answer to an echo request, one rule for every platform's echo binding: an
// echo reply, or an ICMP error sent by the wanted address itself (a host is there, refusing
// echoes), is an answer; an error sent by anyone else (a router on the way, or this computer
// reporting that nobody answered ARP for the address) is not, and neither is silence. Each
// binding's test builds a lab in which every responder below exists and runs these cases.
enum class EchoResponder {
    Target,        // the target answers the echo
    TargetRefuses, // the target itself sends back "network unreachable"
    Router,        // the router on the way reports the target's network unreachable
    ThisComputer,  // an on-link address nobody answers ARP for: this computer reports it
    Nobody,        // a static neighbour nobody answers for: nothing comes back
};

struct EchoAnswerCase {
    const char* name;
    EchoResponder responder;
    bool answered;
    // The reply's status when answered (an error from the target travels with its answer), or
    // the thread's last echo error when not.
    EchoError status;
    // Long enough for this computer to give up on ARP (three tries a second apart).
    std::uint32_t timeoutMs;
};

inline void PrintTo(const EchoAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

inline constexpr std::array kEchoAnswerCases{
    EchoAnswerCase{"EchoReply", EchoResponder::Target, true, EchoError::None, 1000},
    EchoAnswerCase{"ErrorFromTheTargetItself", EchoResponder::TargetRefuses, true,
                   EchoError::NetUnreachable, 1000},
    EchoAnswerCase{"ErrorFromARouter", EchoResponder::Router, false, EchoError::HostUnreachable,
                   1000},
    EchoAnswerCase{"ErrorFromThisComputer", EchoResponder::ThisComputer, false,
                   EchoError::HostUnreachable, 5000},
    EchoAnswerCase{"Silence", EchoResponder::Nobody, false, EchoError::TimedOut, 1000},
};
