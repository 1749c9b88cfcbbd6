#pragma once

#include "net/echo_error.h"

#include <cstdint>
#include <optional>
#include <span>

// What the Linux ICMP sockets hand back for an echo request, judged on the bytes alone: every
// byte here came from the network, so the judging needs no socket and can be tried on any
// bytes at all.

// The echo request a reply has to answer.
struct EchoRequestKey {
    std::uint32_t destination = 0; // network byte order
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
};

// What came back for the request: a reply, or an ICMP error about it.
struct EchoOutcome {
    std::uint32_t address = 0;          // who sent it, network byte order
    EchoError status = EchoError::None; // None for a reply
    std::span<const std::uint8_t> data; // the echoed bytes, inside the bytes judged
};

// A packet of a raw ICMP socket, IP header included: the reply from the destination, or an
// ICMP error that quotes the request. Nothing for any other packet of the host.
std::optional<EchoOutcome> ParseRawIcmpPacket(std::span<const std::uint8_t> packet,
                                              const EchoRequestKey& key);

// A message of an ICMP datagram socket (no IP header) that came from `sender`: the reply, or
// nothing.
std::optional<EchoOutcome> ParseDatagramReply(std::span<const std::uint8_t> message,
                                              std::uint32_t sender, const EchoRequestKey& key);

// An entry of a datagram socket's error queue: `request` is the start of the request it is
// about, `control` the control messages that came with it, among them IP_RECVERR's extended
// error and the address of whoever reported it. Nothing when it is about another request or
// carries no such error.
std::optional<EchoOutcome> ParseQueuedError(std::span<const std::uint8_t> request,
                                            std::span<const std::uint8_t> control,
                                            const EchoRequestKey& key);
