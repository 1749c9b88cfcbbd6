#pragma once

#include <cstdint>

// Why an echo failed: the echo layer's one vocabulary. The platform's own codes (errno values,
// resolver errors, the Windows ICMP service's statuses and error codes) are translated into it
// where they arise, in the platform's files; nothing above them sees a system code.
enum class EchoError : std::uint8_t {
    None,                   // no failure: a reply record's status when it is a reply
    TimedOut,               // no reply within the time-out
    NetUnreachable,         // the destination network cannot be reached
    HostUnreachable,        // the destination host cannot be reached
    ProtocolUnreachable,    // the destination does not speak ICMP
    PortUnreachable,        // the destination refused the port
    PacketTooBig,           // the request needs fragmenting but may not be fragmented
    TtlExpiredInTransit,    // the time to live ran out on the way
    TtlExpiredInReassembly, // the fragments were not reassembled in time
    ParameterProblem,       // a router refused the request's header
    SourceQuench,           // a router asked to slow down
    UnexpectedData,         // a reply came back, but not with the data that was sent
    ServiceUnavailable,     // the echo service is not available in this process
    InvalidParameter,       // a parameter of the echo is outside what the service accepts
    HostNotFound,           // the target is neither a numeric address nor a known name
    PermissionDenied,       // the system does not let this process send ICMP
    OutOfResources,         // no memory, buffers or descriptors were left
    GeneralFailure,         // anything else
};

// The calling thread's last echo error: why its most recent echo failed. Nothing in the
// assignment depends on it; the ping tool reads it to explain a failure.
void SetLastEchoError(EchoError error);
EchoError LastEchoError();
