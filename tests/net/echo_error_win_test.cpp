#include "net/echo_error_win.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <iphlpapi.h>

#include <gtest/gtest.h>

namespace {

// The ICMP service's statuses and the Windows error codes of the same calls, each naming its
// own cause; what the echo layer has no word for is a general failure.
TEST(EchoErrorFromIcmpStatus, NamesTheCause) {
    const struct {
        unsigned long status;
        EchoError expected;
    } cases[] = {
        {IP_SUCCESS, EchoError::None},
        {IP_REQ_TIMED_OUT, EchoError::TimedOut},
        {IP_DEST_NET_UNREACHABLE, EchoError::NetUnreachable},
        {IP_DEST_HOST_UNREACHABLE, EchoError::HostUnreachable},
        {IP_DEST_PROT_UNREACHABLE, EchoError::ProtocolUnreachable},
        {IP_DEST_PORT_UNREACHABLE, EchoError::PortUnreachable},
        {IP_PACKET_TOO_BIG, EchoError::PacketTooBig},
        {IP_TTL_EXPIRED_TRANSIT, EchoError::TtlExpiredInTransit},
        {IP_TTL_EXPIRED_REASSEM, EchoError::TtlExpiredInReassembly},
        {IP_PARAM_PROBLEM, EchoError::ParameterProblem},
        {IP_SOURCE_QUENCH, EchoError::SourceQuench},
        {IP_BUF_TOO_SMALL, EchoError::InvalidParameter},
        {IP_NO_RESOURCES, EchoError::OutOfResources},
        {IP_GENERAL_FAILURE, EchoError::GeneralFailure},
        {ERROR_INVALID_PARAMETER, EchoError::InvalidParameter},
        {ERROR_NOT_ENOUGH_MEMORY, EchoError::OutOfResources},
        {ERROR_ACCESS_DENIED, EchoError::PermissionDenied},
        {ERROR_FILE_NOT_FOUND, EchoError::GeneralFailure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EchoErrorFromIcmpStatus(c.status), c.expected) << "status " << c.status;
    }
}

// 11001 is "host not found" to the resolver but "buffer too small" to the ICMP service.
TEST(EchoErrorFromResolver, NamesTheCauseWhereTheNumbersCollideWithIcmpStatuses) {
    EXPECT_EQ(EchoErrorFromResolver(WSAHOST_NOT_FOUND), EchoError::HostNotFound);
    EXPECT_EQ(EchoErrorFromIcmpStatus(WSAHOST_NOT_FOUND), EchoError::InvalidParameter);
    EXPECT_EQ(EchoErrorFromResolver(WSANO_DATA), EchoError::HostNotFound);
    EXPECT_EQ(EchoErrorFromResolver(WSANOTINITIALISED), EchoError::ServiceUnavailable);
    EXPECT_EQ(EchoErrorFromResolver(WSAENOBUFS), EchoError::OutOfResources);
    EXPECT_EQ(EchoErrorFromResolver(WSAEINVAL), EchoError::GeneralFailure);
}

} // namespace
