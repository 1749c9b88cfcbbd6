#include "net/echo_probe.h"

#include "net/echo_error.h"
#include "net/echo_stop.h"
#include "net/echo_target.h"
#include "net/icmp_library.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The echo counts as answered only when the service gave exactly one record, that record
// reports success, and every byte it echoed is the payload byte. A short echo passes: only
// the bytes that came back are checked. An ICMP error arrives as a record without data: one
// from a router or from our own stack (the neighbour did not answer) says nothing is at the
// address, but one sent by the target address itself (a host that refuses echoes) proves
// that a host holds it.
bool IsValidReply(std::uint32_t recordCount, const IcmpEchoRecord& record,
                  std::uint32_t destination, std::span<const std::uint8_t> replyBuffer) {
    if (recordCount != 1) {
        return false;
    }
    if (record.status != EchoError::None && record.address != destination) {
        SetLastEchoError(record.status);
        return false;
    }
    // Echoed data outside the reply buffer cannot be trusted, nor read.
    const auto bufferStart = reinterpret_cast<std::uintptr_t>(replyBuffer.data());
    const auto dataStart = reinterpret_cast<std::uintptr_t>(record.data);
    const bool dataInBuffer =
        record.dataSize == 0 || (dataStart >= bufferStart &&
                                 dataStart - bufferStart + record.dataSize <= replyBuffer.size());
    if (!dataInBuffer) {
        SetLastEchoError(EchoError::UnexpectedData);
        return false;
    }
    const bool intact = std::all_of(record.data, record.data + record.dataSize,
                                    [](std::uint8_t byte) { return byte == kEchoPayloadByte; });
    if (!intact) {
        SetLastEchoError(EchoError::UnexpectedData);
    }
    return intact;
}

// Whether an echo of `dataSize` payload bytes can be sent at all, whatever its target; the
// thread's last echo error says why not.
bool CanSendEcho(std::int32_t dataSize) {
    if (!IcmpLibrary::Instance().IsBound()) {
        SetLastEchoError(EchoError::ServiceUnavailable);
        return false;
    }
    if (dataSize < 0 || dataSize > kMaxEchoDataSize) {
        SetLastEchoError(EchoError::InvalidParameter);
        return false;
    }
    return true;
}

// The address as the echo service takes it: in network byte order.
std::uint32_t InNetworkOrder(Ipv4 address) {
    const Ipv4Octets octets = ToOctets(address);
    std::uint32_t destination = 0;
    std::memcpy(&destination, octets.data(), sizeof destination);
    return destination;
}

// One echo to `destination` (network byte order), once CanSendEcho said it can go.
bool SendEchoTo(std::uint32_t destination, EchoReply& reply, std::uint8_t ttl,
                std::uint32_t timeout, std::int32_t dataSize, std::uint8_t tos,
                std::int32_t dontFragment) {
    const IcmpEntries& service = IcmpLibrary::Instance().Entries();
    const IcmpHandle handle = service.create();
    if (handle == nullptr) {
        return false;
    }

    const IcmpOptions options{ttl, tos,
                              dontFragment != 0 ? kIcmpFlagDontFragment : std::uint8_t{0}};
    const auto requestSize = static_cast<std::uint16_t>(dataSize);
    const std::vector<std::uint8_t> request(requestSize, kEchoPayloadByte);
    // Room for exactly one record and the echoed data, as for the request.
    std::vector<std::uint8_t> replyBuffer(kIcmpEchoRecordSize + requestSize);

    const std::uint32_t recordCount = service.sendEcho(
        handle, destination, request.data(), requestSize, options, replyBuffer.data(),
        static_cast<std::uint32_t>(replyBuffer.size()), timeout);
    IcmpEchoRecord record;
    std::memcpy(&record, replyBuffer.data(), sizeof record);
    const bool answered = IsValidReply(recordCount, record, destination, replyBuffer);
    service.close(handle);

    if (answered) {
        reply.m_address = record.address;
        reply.m_roundTripTime = record.roundTripTime;
        reply.m_status = record.status;
        reply.m_dataSize = record.dataSize;
    }
    return answered;
}

// Sends up to `count` echoes to `host`, an address or text, ending as `end` says.
template <typename Target>
EchoSeries SendSeries(const Target& host, int count, SeriesEnd end, const SocketsLayer& sockets) {
    const PingRequest request;
    EchoSeries series;
    if (!sockets.startUp()) {
        series.result = ProbeResult::StackFailed;
        return series;
    }
    EchoReply reply;
    bool lastAnswered = false;
    // Silence means nobody is at the address only when the echoes went out: a series that
    // the system refused every time says nothing about the address.
    bool everyEchoRefused = count > 0;
    // Every echo is sent, unless the caller asked to stop or the first answer ends the series;
    // the last one's outcome is the series' result.
    for (int echo = 0; echo < count; ++echo) {
        if (EchoStopRequested()) {
            lastAnswered = false;
            everyEchoRefused = false; // cut short: unanswered, whatever was refused
            break;
        }
        SetLastEchoError(EchoError::None);
        lastAnswered = SendEcho(host, reply, request.m_ttl, request.m_timeout,
                                request.m_dataSize, request.m_tos, request.m_dontFragment);
        everyEchoRefused =
            everyEchoRefused && !lastAnswered && LastEchoError() == EchoError::PermissionDenied;
        if (lastAnswered) {
            ++series.answered;
            if (end == SeriesEnd::AtFirstAnswer) {
                break;
            }
        }
    }
    sockets.cleanUp();
    if (everyEchoRefused) {
        series.result = ProbeResult::NotAllowed;
    } else {
        series.result = lastAnswered ? ProbeResult::Answered : ProbeResult::NoAnswer;
    }
    return series;
}

} // namespace

bool SendEcho(const std::string& host, EchoReply& reply, std::uint8_t ttl, std::uint32_t timeout,
              std::int32_t dataSize, std::uint8_t tos, std::int32_t dontFragment) {
    std::uint32_t destination = 0;
    return CanSendEcho(dataSize) && ResolveEchoTarget(host, destination) &&
           SendEchoTo(destination, reply, ttl, timeout, dataSize, tos, dontFragment);
}

bool SendEcho(Ipv4 host, EchoReply& reply, std::uint8_t ttl, std::uint32_t timeout,
              std::int32_t dataSize, std::uint8_t tos, std::int32_t dontFragment) {
    return CanSendEcho(dataSize) &&
           SendEchoTo(InNetworkOrder(host), reply, ttl, timeout, dataSize, tos, dontFragment);
}

ProbeResult PingHost(const std::string& host, int count) {
    return SendEchoSeries(host, count, SeriesEnd::AfterCount).result;
}

ProbeResult PingHost(const std::string& host, int count, const SocketsLayer& sockets) {
    return SendEchoSeries(host, count, SeriesEnd::AfterCount, sockets).result;
}

EchoSeries SendEchoSeries(Ipv4 host, int count, SeriesEnd end) {
    return SendEchoSeries(host, count, end, PlatformSocketsLayer());
}

EchoSeries SendEchoSeries(Ipv4 host, int count, SeriesEnd end, const SocketsLayer& sockets) {
    return SendSeries(host, count, end, sockets);
}

EchoSeries SendEchoSeries(const std::string& host, int count, SeriesEnd end) {
    return SendEchoSeries(host, count, end, PlatformSocketsLayer());
}

EchoSeries SendEchoSeries(const std::string& host, int count, SeriesEnd end,
                          const SocketsLayer& sockets) {
    return SendSeries(host, count, end, sockets);
}
