#pragma once

#include "net/address_text.h"
#include "net/echo_error.h"
#include "net/probe_result.h"
#include "net/sockets_layer.h"

#include <cstdint>
#include <string>

// The parameters of each echo request of a series, the same for every series.
struct PingRequest {
    std::uint8_t m_ttl = 30;         // time to live of each request
    std::uint8_t m_tos = 0;          // type of service of each request
    std::int32_t m_dataSize = 32;    // payload bytes of each request, every one 0x45
    std::uint32_t m_timeout = 1000;  // milliseconds to wait for each reply
    std::int32_t m_dontFragment = 0; // nonzero: requests carry the don't-fragment flag
};

// What one answered echo reports.
struct EchoReply {
    std::uint32_t m_address = 0;       // who replied, network byte order
    std::uint32_t m_roundTripTime = 0; // milliseconds
    EchoError m_status = EchoError::None;
    std::uint16_t m_dataSize = 0; // payload bytes echoed, fewer than sent when cut short
};

// The payload byte of every echo request.
inline constexpr std::uint8_t kEchoPayloadByte = 0x45;
// The largest payload an echo request may carry.
inline constexpr std::int32_t kMaxEchoDataSize = 65500;

// Sends one echo request to `host` through IcmpLibrary and waits at most `timeout` ms for its
// reply. True when exactly one reply record came back with success status and every echoed
// byte is the payload byte; `reply` is then filled. Otherwise false, `reply` untouched, and
// the thread's last echo error says why. The target is resolved afresh on every call.
bool SendEcho(const std::string& host, EchoReply& reply, std::uint8_t ttl, std::uint32_t timeout,
              std::int32_t dataSize, std::uint8_t tos, std::int32_t dontFragment);
// The same to an address given as a value: nothing to resolve.
bool SendEcho(Ipv4 host, EchoReply& reply, std::uint8_t ttl, std::uint32_t timeout,
              std::int32_t dataSize, std::uint8_t tos, std::int32_t dontFragment);

// How a series ends: after all its echoes, as the existence check and the tries send them, or
// at the first answer, for a question that one answer settles.
enum class SeriesEnd { AfterCount, AtFirstAnswer };

// What a series came to: the outcome of its last echo sent, as PingHost gives it, and how
// many of its echoes were answered.
struct EchoSeries {
    ProbeResult result = ProbeResult::NoAnswer;
    int answered = 0;
};

// Sends up to `count` echo requests to `host`, one after the other, ending as `end` says.
// The engine gives the address as a value; text (dotted decimal or a host name) is for those
// who write a target as the ping tool's users do.
EchoSeries SendEchoSeries(Ipv4 host, int count, SeriesEnd end);
EchoSeries SendEchoSeries(Ipv4 host, int count, SeriesEnd end, const SocketsLayer& sockets);
EchoSeries SendEchoSeries(const std::string& host, int count, SeriesEnd end);
EchoSeries SendEchoSeries(const std::string& host, int count, SeriesEnd end,
                          const SocketsLayer& sockets);

// Sends `count` ICMP echo requests to `host` (dotted-decimal text or a host name), one after
// the other, and returns the outcome of the last one; NotAllowed when the system refused every
// one of them for want of permission. Blocks until the series is over.
ProbeResult PingHost(const std::string& host, int count);

// The same, starting and cleaning up `sockets` around the series instead of the platform's.
ProbeResult PingHost(const std::string& host, int count, const SocketsLayer& sockets);
