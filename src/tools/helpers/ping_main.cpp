// ping [-n count] [-w timeout-ms] [-i ttl] [-l size] <host>
// Echo requests through the program's own echo code, reported one line per echo and a summary.
// Exit status: 0 when the last echo was answered, 1 otherwise, 2 for a bad command line.
#include "net/address_text.h"
#include "net/echo_error.h"
#include "net/echo_probe.h"
#include "net/echo_target.h"
#include "net/icmp_library.h"
#include "tools/helpers/ping_arguments.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Why an echo failed, from the thread's last echo error.
const char* FailureText(EchoError error) {
    switch (error) {
    case EchoError::TimedOut:
        return "Request timed out.";
    case EchoError::NetUnreachable:
        return "Destination net unreachable.";
    case EchoError::HostUnreachable:
        return "Destination host unreachable.";
    case EchoError::ProtocolUnreachable:
        return "Destination protocol unreachable.";
    case EchoError::PortUnreachable:
        return "Destination port unreachable.";
    case EchoError::PacketTooBig:
        return "Packet needs to be fragmented but DF set.";
    case EchoError::TtlExpiredInTransit:
        return "TTL expired in transit.";
    case EchoError::TtlExpiredInReassembly:
        return "TTL expired during reassembly.";
    case EchoError::ParameterProblem:
        return "Parameter problem.";
    case EchoError::SourceQuench:
        return "Source quench received.";
    case EchoError::UnexpectedData:
        return "Reply carried data other than was sent.";
    case EchoError::ServiceUnavailable:
        return "The echo service is not available.";
    case EchoError::HostNotFound:
        return "The target name could not be resolved.";
    case EchoError::InvalidParameter:
        return "Transmit failed: a parameter is outside what the echo service accepts.";
    case EchoError::PermissionDenied:
        return "Transmit failed: permission denied (sending ICMP needs root, CAP_NET_RAW, or a "
               "group inside net.ipv4.ping_group_range).";
    case EchoError::OutOfResources:
        return "Transmit failed: out of memory, buffers or descriptors.";
    case EchoError::None:
    case EchoError::GeneralFailure:
        break;
    }
    return "General failure.";
}

// Dotted decimal of an address in network byte order: its bytes are the octets in order.
std::string AddressText(std::uint32_t networkOrder) {
    Ipv4Octets octets{};
    std::memcpy(octets.data(), &networkOrder, octets.size());
    return FormatIpv4(octets);
}

} // namespace

int main(int argc, char** argv) {
    const auto arguments =
        ParsePingArguments({argv + 1, static_cast<std::size_t>((std::max)(argc - 1, 0))});
    if (!arguments) {
        std::fputs(kPingUsage, stderr);
        return 2;
    }

    std::uint32_t target = 0;
    if (!ResolveEchoTarget(arguments->host, target)) {
        std::printf("Ping request could not find host %s. Please check the name and try again.\n",
                    arguments->host.c_str());
        return 1;
    }
    const std::string targetText = AddressText(target);
    if (targetText == arguments->host) {
        std::printf("\nPinging %s with %d bytes of data:\n", targetText.c_str(),
                    arguments->dataSize);
    } else {
        std::printf("\nPinging %s [%s] with %d bytes of data:\n", arguments->host.c_str(),
                    targetText.c_str(), arguments->dataSize);
    }

    const SocketsLayer& sockets = PlatformSocketsLayer();
    if (!sockets.startUp()) {
        std::printf("Unable to start the sockets layer.\n");
        return 1;
    }
    std::uint32_t received = 0;
    std::uint32_t fastest = 0;
    std::uint32_t slowest = 0;
    std::uint64_t total = 0;
    bool lastAnswered = false;
    for (std::uint32_t echo = 0; echo < arguments->count; ++echo) {
        const auto started = std::chrono::steady_clock::now();
        EchoReply reply;
        lastAnswered = SendEcho(arguments->host, reply, arguments->ttl, arguments->timeoutMs,
                                arguments->dataSize, 0, 0);
        if (lastAnswered) {
            const std::uint32_t time = reply.m_roundTripTime;
            std::printf("Reply from %s: bytes=%u time%s%ums\n",
                        AddressText(reply.m_address).c_str(), unsigned{reply.m_dataSize},
                        time == 0 ? "<" : "=", time == 0 ? 1u : time);
            fastest = received == 0 ? time : (std::min)(fastest, time);
            slowest = (std::max)(slowest, time);
            total += time;
            ++received;
        } else {
            std::printf("%s\n", FailureText(LastEchoError()));
        }
        std::fflush(stdout);
        // One echo a second, as ping has always paced them; none after the last.
        if (echo + 1 < arguments->count) {
            std::this_thread::sleep_until(started + std::chrono::seconds(1));
        }
    }
    sockets.cleanUp();

    const std::uint32_t sent = arguments->count;
    const std::uint32_t lost = sent - received;
    std::printf("\nPing statistics for %s:\n", targetText.c_str());
    std::printf("    Packets: Sent = %u, Received = %u, Lost = %u (%u%% loss),\n", sent, received,
                lost, static_cast<std::uint32_t>(std::uint64_t{lost} * 100 / sent));
    if (received > 0) {
        std::printf("Approximate round trip times in milli-seconds:\n");
        std::printf("    Minimum = %ums, Maximum = %ums, Average = %ums\n", fastest, slowest,
                    static_cast<std::uint32_t>(total / received));
    }
    return lastAnswered ? 0 : 1;
}
