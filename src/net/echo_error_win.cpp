/*
 * Translates Windows codes into EchoError with two separate switches, one for ICMP statuses and
 * general Windows errors, one for resolver errors. Neither touches the thread's last error; they
 * only return a value, and the caller decides whether to record it. A code without a case becomes
 * GeneralFailure.
 */
#include "net/echo_error_win.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <iphlpapi.h>

EchoError EchoErrorFromIcmpStatus(std::uint32_t status) {
    switch (status) {
    // The one status that maps to None, the value IsValidReply compares a record's status with.
    case IP_SUCCESS:
        return EchoError::None;
    case IP_REQ_TIMED_OUT:
    case ERROR_TIMEOUT:
        return EchoError::TimedOut;
    case IP_DEST_NET_UNREACHABLE:
    case IP_BAD_ROUTE:
    case ERROR_NETWORK_UNREACHABLE:
        return EchoError::NetUnreachable;
    case IP_DEST_HOST_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
        return EchoError::HostUnreachable;
    case IP_DEST_PROT_UNREACHABLE:
        return EchoError::ProtocolUnreachable;
    case IP_DEST_PORT_UNREACHABLE:
        return EchoError::PortUnreachable;
    case IP_PACKET_TOO_BIG:
        return EchoError::PacketTooBig;
    case IP_TTL_EXPIRED_TRANSIT:
        return EchoError::TtlExpiredInTransit;
    case IP_TTL_EXPIRED_REASSEM:
        return EchoError::TtlExpiredInReassembly;
    case IP_PARAM_PROBLEM:
        return EchoError::ParameterProblem;
    case IP_SOURCE_QUENCH:
        return EchoError::SourceQuench;
    // An IP status about a small buffer counts as a bad parameter, whereas
    // ERROR_INSUFFICIENT_BUFFER below counts as a lack of resources.
    case IP_BUF_TOO_SMALL:
    case IP_BAD_OPTION:
    case IP_BAD_REQ:
    case IP_OPTION_TOO_BIG:
    case IP_BAD_DESTINATION:
    case ERROR_INVALID_PARAMETER:
        return EchoError::InvalidParameter;
    case IP_NO_RESOURCES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_INSUFFICIENT_BUFFER:
        return EchoError::OutOfResources;
    case ERROR_ACCESS_DENIED:
        return EchoError::PermissionDenied;
    case ERROR_NOT_SUPPORTED:
        return EchoError::ServiceUnavailable;
    default:
        return EchoError::GeneralFailure;
    }
}

EchoError EchoErrorFromResolver(int error) {
    switch (error) {
    // A temporary resolver failure (WSATRY_AGAIN) ends up the same as an unknown name, so callers
    // cannot tell from the result that a retry might help.
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
        return EchoError::HostNotFound;
    // Windows Sockets is not started or not ready: this says nothing about the name.
    case WSANOTINITIALISED:
    case WSASYSNOTREADY:
        return EchoError::ServiceUnavailable;
    case WSA_NOT_ENOUGH_MEMORY:
    case WSAENOBUFS:
        return EchoError::OutOfResources;
    default:
        return EchoError::GeneralFailure;
    }
}
