/*
 * Maps errno values many-to-one onto EchoError, with GeneralFailure for the unlisted ones, and
 * records the translation of the current errno as the thread's last error.
 */
#include "net/echo_error_posix.h"

#include <cerrno>

EchoError EchoErrorFromErrno(int error) {
    switch (error) {
    case EPERM:
    case EACCES:
        return EchoError::PermissionDenied;
    case ENETUNREACH:
        return EchoError::NetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return EchoError::HostUnreachable;
    case EMSGSIZE:
        return EchoError::PacketTooBig;
    case ETIMEDOUT:
        return EchoError::TimedOut;
    case EINVAL:
        return EchoError::InvalidParameter;
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE:
        return EchoError::OutOfResources;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
        return EchoError::ServiceUnavailable;
    default:
        return EchoError::GeneralFailure;
    }
}

// Call it straight after the failed call: another library call in between may overwrite errno.
void RecordEchoErrno() {
    SetLastEchoError(EchoErrorFromErrno(errno));
}
