#include "net/icmp_reply_linux.h"

#include <time.h> // before linux/errqueue.h, which needs struct timespec

#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// A header at the start of `bytes`, copied out, since packet bytes carry no alignment; nothing
// when they are too short for it.
template <typename Header> std::optional<Header> HeaderAt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(Header)) {
        return std::nullopt;
    }
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// An IPv4 packet that carries at least an ICMP header: its IP header, and the ICMP message
// after the header's options.
struct IcmpInIp {
    iphdr ip;
    std::span<const std::uint8_t> icmp;
};

std::optional<IcmpInIp> IcmpAfterIpHeader(std::span<const std::uint8_t> bytes) {
    const std::optional<iphdr> ip = HeaderAt<iphdr>(bytes);
    if (!ip) {
        return std::nullopt;
    }
    const std::size_t headerSize = std::size_t{ip->ihl} * 4;
    if (headerSize < sizeof(iphdr) || bytes.size() < headerSize + sizeof(icmphdr) ||
        ip->protocol != IPPROTO_ICMP) {
        return std::nullopt;
    }
    return IcmpInIp{*ip, bytes.subspan(headerSize)};
}

bool IsEchoOf(std::span<const std::uint8_t> icmp, std::uint8_t type, const EchoRequestKey& key) {
    const std::optional<icmphdr> header = HeaderAt<icmphdr>(icmp);
    return header && header->type == type && header->un.echo.id == htons(key.identifier) &&
           header->un.echo.sequence == htons(key.sequence);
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

// What IP_RECVERR puts in its control message: the extended error, then the address of
// whoever reported it.
struct QueuedErrorData {
    sock_extended_err error;
    sockaddr_in offender;
};

} // namespace

std::optional<EchoOutcome> ParseRawIcmpPacket(std::span<const std::uint8_t> packet,
                                              const EchoRequestKey& key) {
    const std::optional<IcmpInIp> received = IcmpAfterIpHeader(packet);
    if (!received) {
        return std::nullopt;
    }
    const std::uint32_t source = received->ip.saddr;
    if (IsEchoOf(received->icmp, ICMP_ECHOREPLY, key)) {
        if (source != key.destination) {
            return std::nullopt;
        }
        return EchoOutcome{source, EchoError::None, received->icmp.subspan(sizeof(icmphdr))};
    }
    const icmphdr header = *HeaderAt<icmphdr>(received->icmp);
    if (!IsIcmpErrorType(header.type)) {
        return std::nullopt;
    }
    // An error quotes the IP header of the packet it is about and at least 8 bytes after it:
    // for our request, its echo header.
    const std::optional<IcmpInIp> quoted =
        IcmpAfterIpHeader(received->icmp.subspan(sizeof(icmphdr)));
    if (!quoted || quoted->ip.daddr != key.destination || !IsEchoOf(quoted->icmp, ICMP_ECHO, key)) {
        return std::nullopt;
    }
    return EchoOutcome{source, StatusOfIcmpError(header.type, header.code), {}};
}

std::optional<EchoOutcome> ParseDatagramReply(std::span<const std::uint8_t> message,
                                              std::uint32_t sender, const EchoRequestKey& key) {
    if (sender != key.destination || !IsEchoOf(message, ICMP_ECHOREPLY, key)) {
        return std::nullopt;
    }
    return EchoOutcome{sender, EchoError::None, message.subspan(sizeof(icmphdr))};
}

std::optional<EchoOutcome> ParseQueuedError(std::span<const std::uint8_t> request,
                                            std::span<const std::uint8_t> control,
                                            const EchoRequestKey& key) {
    if (!IsEchoOf(request, ICMP_ECHO, key)) {
        return std::nullopt;
    }
    // Control messages one after the other, each at an aligned offset and as long as its
    // header says. One whose length runs past the end, or is shorter than its header, ends the
    // walk: nothing after it can be placed.
    std::size_t at = 0;
    while (control.size() - at >= sizeof(cmsghdr)) {
        cmsghdr item; // its data member has no size: copied by hand, not by HeaderAt
        std::memcpy(&item, control.data() + at, sizeof item);
        if (item.cmsg_len < sizeof(cmsghdr) || item.cmsg_len > control.size() - at) {
            break;
        }
        if (item.cmsg_level == IPPROTO_IP && item.cmsg_type == IP_RECVERR &&
            item.cmsg_len >= CMSG_LEN(sizeof(QueuedErrorData))) {
            const QueuedErrorData queued =
                *HeaderAt<QueuedErrorData>(control.subspan(at + CMSG_LEN(0)));
            EchoError status = EchoError::GeneralFailure;
            if (queued.error.ee_origin == SO_EE_ORIGIN_ICMP) {
                status = StatusOfIcmpError(queued.error.ee_type, queued.error.ee_code);
            } else if (queued.error.ee_errno == EMSGSIZE) {
                // Larger than the route's MTU, with don't-fragment set.
                status = EchoError::PacketTooBig;
            }
            return EchoOutcome{queued.offender.sin_addr.s_addr, status, {}};
        }
        const std::size_t step = CMSG_ALIGN(item.cmsg_len);
        if (step >= control.size() - at) {
            break;
        }
        at += step;
    }
    return std::nullopt;
}
