#include "net/echo_error_posix.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// errno values collide with the numbers of other vocabularies (2, 59, 87); translated, each
// names its own cause, and what the echo layer has no word for is a general failure.
TEST(EchoErrorFromErrno, NamesTheCause) {
    const struct {
        int error;
        EchoError expected;
    } cases[] = {
        {EPERM, EchoError::PermissionDenied},     {EACCES, EchoError::PermissionDenied},
        {ENETUNREACH, EchoError::NetUnreachable}, {EHOSTUNREACH, EchoError::HostUnreachable},
        {EMSGSIZE, EchoError::PacketTooBig},      {ENOBUFS, EchoError::OutOfResources},
        {EMFILE, EchoError::OutOfResources},      {EINVAL, EchoError::InvalidParameter},
        {ENOENT, EchoError::GeneralFailure},      {EIO, EchoError::GeneralFailure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EchoErrorFromErrno(c.error), c.expected) << "errno " << c.error;
    }
}

} // namespace
