#pragma once

#include "net/echo_error.h"

#include <cstdint>

// The echo layer's error for a status of the Windows ICMP service (IP_STATUS: a reply record's
// Status, or what GetLastError gives after a failed IcmpSendEcho), or for a Windows error code
// of the same calls. The two vocabularies do not overlap: IP statuses start at 11000.
EchoError EchoErrorFromIcmpStatus(std::uint32_t status);

// The echo layer's error for a resolver error of Windows Sockets (WSAGetLastError after
// gethostbyname). Its numbers collide with the ICMP statuses (11001 is both "host not found"
// and "buffer too small"), hence a translation of its own.
EchoError EchoErrorFromResolver(int error);
