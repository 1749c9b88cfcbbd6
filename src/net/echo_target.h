#pragma once

#include <cstdint>
#include <string>

// Turns echo target text into an IPv4 address in network byte order: numeric text as the
// classic inet_aton reads it, otherwise the system resolver, asked afresh on every call.
// False, with the thread's last echo error set, when neither knows the text.
bool ResolveEchoTarget(const std::string& host, std::uint32_t& address);
