// The echo service over Linux sockets: an ICMP datagram socket where the administrator allows
// it (net.ipv4.ping_group_range), a raw ICMP socket otherwise.
#include "net/icmp_linux.h"

#include "net/echo_error_posix.h"
#include "net/echo_stop.h"
#include "net/icmp_reply_linux.h"

#include <linux/icmp.h>
#include <netinet/in.h>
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
#include <memory>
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

std::uint16_t ReadU16(const std::uint8_t* bytes) {
    std::uint16_t value = 0;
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
// are checked too: a late reply to another request never counts for this one.
std::optional<EchoOutcome> ReadDatagramReply(int fd, std::span<std::uint8_t> packet,
                                             const EchoRequestKey& key) {
    sockaddr_in from{};
    iovec io{packet.data(), packet.size()};
    msghdr message = MessageInto(from, io);
    const ssize_t length = recvmsg(fd, &message, MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }
    return ParseDatagramReply(packet.first(static_cast<std::size_t>(length)), from.sin_addr.s_addr,
                              key);
}

// ICMP errors about a datagram socket's requests arrive on its error queue (IP_RECVERR),
// together with the header of the request they are about.
std::optional<EchoOutcome> ReadDatagramError(int fd, std::span<std::uint8_t> packet,
                                             const EchoRequestKey& key) {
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
    return ParseQueuedError(
        packet.first(static_cast<std::size_t>(length)),
        std::span(control).first(std::min(message.msg_controllen, control.size())), key);
}

// A raw socket delivers every ICMP packet that reaches the host, IP header included: our
// reply, or an ICMP error quoting our request, is picked out of that. Other threads' and
// processes' echoes pass by.
std::optional<EchoOutcome> ReadRawPacket(int fd, std::span<std::uint8_t> packet,
                                         const EchoRequestKey& key) {
    const ssize_t length = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }
    return ParseRawIcmpPacket(packet.first(static_cast<std::size_t>(length)), key);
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

    // Left uncleared: only the bytes a receive wrote are read, and a page the kernel never
    // wrote to costs no memory, so an echo in flight holds little more than its packet (a
    // batch has a hundred in flight) instead of the largest packet there can be.
    const auto receivedBytes = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxPacketSize);
    const std::span<std::uint8_t> received(receivedBytes.get(), kMaxPacketSize);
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
        const EchoRequestKey key{destination, identifier, sequence};
        std::optional<EchoOutcome> outcome;
        if (socket.kind == IcmpSocketKind::Raw) {
            outcome = ReadRawPacket(socket.fd, received, key);
        } else if ((watch.revents & POLLERR) != 0) {
            outcome = ReadDatagramError(socket.fd, received, key);
        } else {
            outcome = ReadDatagramReply(socket.fd, received, key);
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
