// The echo service over Linux sockets: an ICMP datagram socket where the administrator allows
// it (net.ipv4.ping_group_range), a raw ICMP socket otherwise.
#include "net/icmp_linux.h"

#include "net/echo_error_posix.h"
#include "net/echo_stop.h"

#include <time.h> // before linux/errqueue.h, which needs struct timespec

#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct LinuxIcmpSocket {
    int fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::Datagram;
};

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kMaxPacketSize = 65536;
// How often a wait for a reply looks whether its caller was asked to stop.
constexpr long long kStopLookMs = 50;

// What came back for our request: a reply, or an ICMP error about it.
struct EchoOutcome {
    std::uint32_t address = 0;
    EchoError status = EchoError::None;
    std::span<const std::uint8_t> data;
};

std::uint16_t ReadU16(const std::uint8_t* bytes) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint32_t ReadU32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += ReadU16(bytes.data() + i);
    }
    if (i < bytes.size()) {
        std::array<std::uint8_t, 2> last{bytes[i], 0};
        sum += ReadU16(last.data());
    }
    while ((sum >> 16) != 0) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

// Sequence numbers run through the whole process, so that a late reply to an earlier echo
// never passes for the reply to a later one, and echoes sent at the same time from several
// threads never share one.
std::uint16_t NextSequence() {
    static std::atomic<std::uint16_t> sequence{0};
    return ++sequence;
}

// A raw socket sees every ICMP packet of the host, so its identifier should differ from those
// of other pinging processes.
std::uint16_t RawIdentifier() {
    std::uint16_t identifier = 0;
    if (getrandom(&identifier, sizeof identifier, GRND_NONBLOCK) != sizeof identifier) {
        identifier = static_cast<std::uint16_t>(getpid());
    }
    return identifier;
}

EchoError StatusOfIcmpError(std::uint8_t type, std::uint8_t code) {
    switch (type) {
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_ANO:
        case ICMP_NET_UNR_TOS:
            return EchoError::NetUnreachable;
        case ICMP_PROT_UNREACH:
            return EchoError::ProtocolUnreachable;
        case ICMP_PORT_UNREACH:
            return EchoError::PortUnreachable;
        case ICMP_FRAG_NEEDED:
            return EchoError::PacketTooBig;
        default:
            return EchoError::HostUnreachable;
        }
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? EchoError::TtlExpiredInReassembly
                                         : EchoError::TtlExpiredInTransit;
    case ICMP_PARAMETERPROB:
        return EchoError::ParameterProblem;
    case ICMP_SOURCE_QUENCH:
        return EchoError::SourceQuench;
    default:
        return EchoError::GeneralFailure;
    }
}

bool IsIcmpErrorType(std::uint8_t type) {
    return type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED || type == ICMP_PARAMETERPROB ||
           type == ICMP_SOURCE_QUENCH;
}

bool IsOurEcho(std::span<const std::uint8_t> icmp, std::uint8_t type, std::uint16_t identifier,
               std::uint16_t sequence) {
    if (icmp.size() < kIcmpHeaderSize || icmp[0] != type) {
        return false;
    }
    return ReadU16(icmp.data() + 4) == htons(identifier) &&
           ReadU16(icmp.data() + 6) == htons(sequence);
}

bool SetIntOption(int fd, int level, int name, int value) {
    if (setsockopt(fd, level, name, &value, sizeof value) != 0) {
        RecordEchoErrno();
        return false;
    }
    return true;
}

bool ApplyOptions(int fd, const IcmpOptions& options) {
    // Linux sets the don't-fragment flag by default (path MTU discovery), so it is cleared
    // explicitly when not asked for.
    const int mtuDiscovery =
        (options.flags & kIcmpFlagDontFragment) != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    return SetIntOption(fd, IPPROTO_IP, IP_TTL, options.ttl) &&
           SetIntOption(fd, IPPROTO_IP, IP_TOS, options.tos) &&
           SetIntOption(fd, IPPROTO_IP, IP_MTU_DISCOVER, mtuDiscovery);
}

// A message header for recvmsg: the sender's address into `from`, the data into `io`.
msghdr MessageInto(sockaddr_in& from, iovec& io) {
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    return message;
}

// A datagram socket delivers the ICMP message without the IP header, and only replies that
// carry its identifier. The kernel matches nothing else, so the sequence number and the sender
// are checked here: a late reply to another request never counts for this one.
std::optional<EchoOutcome> ReadDatagramReply(int fd, std::span<std::uint8_t> packet,
                                             std::uint32_t destination, std::uint16_t identifier,
                                             std::uint16_t sequence) {
    sockaddr_in from{};
    iovec io{packet.data(), packet.size()};
    msghdr message = MessageInto(from, io);
    const ssize_t length = recvmsg(fd, &message, MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }
    const auto icmp = packet.first(static_cast<std::size_t>(length));
    if (from.sin_addr.s_addr != destination ||
        !IsOurEcho(icmp, ICMP_ECHOREPLY, identifier, sequence)) {
        return std::nullopt;
    }
    return EchoOutcome{from.sin_addr.s_addr, EchoError::None, icmp.subspan(kIcmpHeaderSize)};
}

// ICMP errors about a datagram socket's requests arrive on its error queue (IP_RECVERR),
// together with the header of the request they are about.
std::optional<EchoOutcome> ReadDatagramError(int fd, std::span<std::uint8_t> packet,
                                             std::uint16_t identifier, std::uint16_t sequence) {
    alignas(cmsghdr) std::array<std::uint8_t, 512> control{};
    sockaddr_in target{};
    iovec io{packet.data(), packet.size()};
    msghdr message = MessageInto(target, io);
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t length = recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) {
        // Nothing queued: the error is a plain pending one, cleared by reading it, so that
        // poll stops reporting it.
        int pending = 0;
        socklen_t pendingSize = sizeof pending;
        static_cast<void>(getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pendingSize));
        return std::nullopt;
    }
    const auto request = packet.first(static_cast<std::size_t>(length));
    if (!IsOurEcho(request, ICMP_ECHO, identifier, sequence)) {
        return std::nullopt;
    }
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
         item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level != IPPROTO_IP || item->cmsg_type != IP_RECVERR) {
            continue;
        }
        // The extended error, followed by the address of whoever reported it.
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(item), sizeof error);
        sockaddr_in offender{};
        std::memcpy(&offender, CMSG_DATA(item) + sizeof error, sizeof offender);
        EchoError status = EchoError::GeneralFailure;
        if (error.ee_origin == SO_EE_ORIGIN_ICMP) {
            status = StatusOfIcmpError(error.ee_type, error.ee_code);
        } else if (error.ee_errno == EMSGSIZE) {
            status =
                EchoError::PacketTooBig; // larger than the route's MTU, with don't-fragment set
        }
        return EchoOutcome{offender.sin_addr.s_addr, status, {}};
    }
    return std::nullopt;
}

// A raw socket delivers every ICMP packet that reaches the host, IP header included: our
// reply (from the destination, with our identifier and sequence number), or an ICMP error
// quoting our request, is picked out of that. Other threads' and processes' echoes pass by.
std::optional<EchoOutcome> ReadRawPacket(int fd, std::span<std::uint8_t> packet,
                                         std::uint32_t destination, std::uint16_t identifier,
                                         std::uint16_t sequence) {
    const ssize_t length = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }
    const auto ip = packet.first(static_cast<std::size_t>(length));
    if (ip.size() < sizeof(iphdr)) {
        return std::nullopt;
    }
    const std::size_t headerSize = std::size_t{ip[0] & 0x0fu} * 4;
    if (headerSize < sizeof(iphdr) || ip.size() < headerSize + kIcmpHeaderSize ||
        ip[9] != IPPROTO_ICMP) {
        return std::nullopt;
    }
    const std::uint32_t source = ReadU32(ip.data() + 12);
    const auto icmp = ip.subspan(headerSize);
    if (IsOurEcho(icmp, ICMP_ECHOREPLY, identifier, sequence)) {
        if (source != destination) {
            return std::nullopt;
        }
        return EchoOutcome{source, EchoError::None, icmp.subspan(kIcmpHeaderSize)};
    }
    if (!IsIcmpErrorType(icmp[0])) {
        return std::nullopt;
    }
    // The error quotes the IP header of our request and at least 8 bytes after it.
    const auto quoted = icmp.subspan(kIcmpHeaderSize);
    if (quoted.size() < sizeof(iphdr)) {
        return std::nullopt;
    }
    const std::size_t quotedHeaderSize = std::size_t{quoted[0] & 0x0fu} * 4;
    if (quotedHeaderSize < sizeof(iphdr) || quoted.size() < quotedHeaderSize + kIcmpHeaderSize ||
        quoted[9] != IPPROTO_ICMP || ReadU32(quoted.data() + 16) != destination ||
        !IsOurEcho(quoted.subspan(quotedHeaderSize), ICMP_ECHO, identifier, sequence)) {
        return std::nullopt;
    }
    return EchoOutcome{source, StatusOfIcmpError(icmp[0], icmp[1]), {}};
}

std::uint32_t WriteRecord(const EchoOutcome& outcome, Clock::time_point sent, void* replyBuffer,
                          std::uint32_t replySize) {
    auto* buffer = static_cast<std::uint8_t*>(replyBuffer);
    const std::size_t room = replySize - kIcmpEchoRecordSize;
    const std::size_t copied = std::min({outcome.data.size(), room, std::size_t{0xffff}});
    std::uint8_t* data = buffer + kIcmpEchoRecordSize;
    if (copied > 0) {
        std::memcpy(data, outcome.data.data(), copied);
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();

    IcmpEchoRecord record;
    record.address = outcome.address;
    record.status = outcome.status;
    record.roundTripTime = static_cast<std::uint32_t>(elapsed);
    record.dataSize = static_cast<std::uint16_t>(copied);
    record.data = data;
    std::memcpy(buffer, &record, sizeof record);
    return 1;
}

LinuxIcmpSocket& SocketOf(IcmpHandle handle) {
    return *static_cast<LinuxIcmpSocket*>(handle);
}

IcmpHandle CreateIcmpSocket() {
    IcmpSocketKind kind = IcmpSocketKind::Datagram;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        // EACCES: our group lies outside net.ipv4.ping_group_range (Debian's default "1 0"
        // admits nobody); EPERM: a security module refused it; EPROTONOSUPPORT and
        // ESOCKTNOSUPPORT: a kernel without ICMP datagram sockets. A raw socket may still do.
        if (errno != EACCES && errno != EPERM && errno != EPROTONOSUPPORT &&
            errno != ESOCKTNOSUPPORT) {
            RecordEchoErrno();
            return nullptr;
        }
        kind = IcmpSocketKind::Raw;
        // EPERM here means neither root nor CAP_NET_RAW: nothing is left to try.
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            RecordEchoErrno();
            return nullptr;
        }
    }

    bool ready = true;
    if (kind == IcmpSocketKind::Datagram) {
        // Without it, ICMP errors about our requests would only set a pending socket error.
        ready = SetIntOption(fd, IPPROTO_IP, IP_RECVERR, 1);
    } else {
        // Only replies and errors concern us; the filter spares waking up for the rest.
        icmp_filter filter{};
        filter.data =
            ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
              (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
        if (setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
            RecordEchoErrno();
            ready = false;
        }
    }
    auto* handle = ready ? new (std::nothrow) LinuxIcmpSocket{fd, kind} : nullptr;
    if (handle == nullptr) {
        if (ready) {
            SetLastEchoError(EchoError::OutOfResources);
        }
        close(fd);
    }
    return handle;
}

std::uint32_t SendIcmpEcho(IcmpHandle handle, std::uint32_t destination, const void* requestData,
                           std::uint16_t requestSize, const IcmpOptions& options, void* replyBuffer,
                           std::uint32_t replySize, std::uint32_t timeoutMs) {
    const LinuxIcmpSocket& socket = SocketOf(handle);
    if (replyBuffer == nullptr || replySize < kIcmpEchoRecordSize ||
        (requestData == nullptr && requestSize > 0)) {
        SetLastEchoError(EchoError::GeneralFailure);
        return 0;
    }
    if (!ApplyOptions(socket.fd, options)) {
        return 0;
    }

    std::uint16_t identifier = socket.kind == IcmpSocketKind::Raw ? RawIdentifier() : 0;
    const std::uint16_t sequence = NextSequence();
    std::vector<std::uint8_t> packet(kIcmpHeaderSize + requestSize);
    packet[0] = ICMP_ECHO;
    const std::uint16_t networkIdentifier = htons(identifier);
    const std::uint16_t networkSequence = htons(sequence);
    std::memcpy(packet.data() + 4, &networkIdentifier, 2);
    std::memcpy(packet.data() + 6, &networkSequence, 2);
    if (requestSize > 0) {
        std::memcpy(packet.data() + kIcmpHeaderSize, requestData, requestSize);
    }
    const std::uint16_t checksum = InternetChecksum(packet);
    std::memcpy(packet.data() + 2, &checksum, 2);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    const Clock::time_point sent = Clock::now();
    if (sendto(socket.fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) < 0) {
        RecordEchoErrno();
        return 0;
    }
    if (socket.kind == IcmpSocketKind::Datagram) {
        // The kernel replaced our identifier with the socket's local port.
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        if (getsockname(socket.fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
            RecordEchoErrno();
            return 0;
        }
        identifier = ntohs(local.sin_port);
    }

    std::vector<std::uint8_t> received(kMaxPacketSize);
    const Clock::time_point deadline = sent + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // A request to stop is seen here: at once when its signal interrupted the poll below,
        // otherwise at the next look.
        if (now >= deadline || EchoStopRequested()) {
            SetLastEchoError(EchoError::TimedOut);
            return 0;
        }
        // Rounded up, so that the wait never ends before the deadline.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const long long longest = EchoStopWatched() ? kStopLookMs : 1LL << 30;
        pollfd watch{socket.fd, POLLIN, 0};
        const int ready =
            poll(&watch, 1, static_cast<int>(std::min<long long>(remaining, longest)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            RecordEchoErrno();
            return 0;
        }
        if (ready == 0) {
            continue;
        }
        std::optional<EchoOutcome> outcome;
        if (socket.kind == IcmpSocketKind::Raw) {
            outcome = ReadRawPacket(socket.fd, received, destination, identifier, sequence);
        } else if ((watch.revents & POLLERR) != 0) {
            outcome = ReadDatagramError(socket.fd, received, identifier, sequence);
        } else {
            outcome = ReadDatagramReply(socket.fd, received, destination, identifier, sequence);
        }
        if (outcome) {
            return WriteRecord(*outcome, sent, replyBuffer, replySize);
        }
    }
}

void CloseIcmpSocket(IcmpHandle handle) {
    LinuxIcmpSocket* socket = &SocketOf(handle);
    close(socket->fd);
    delete socket;
}

} // namespace

IcmpSocketKind SocketKindOf(IcmpHandle handle) {
    return SocketOf(handle).kind;
}

IcmpEntries PlatformIcmpEntries() {
    return {&CreateIcmpSocket, &SendIcmpEcho, &CloseIcmpSocket};
}
