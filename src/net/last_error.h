#pragma once

#include <cstdint>

// The calling thread's last-error value: why the most recent echo failed. It is either one of
// the codes below, an ICMP status of icmp_library.h, or the errno of a failed system call.
// Nothing in the assignment depends on it; the ping tool reads it to explain a failure.
void SetLastEchoError(std::uint32_t code);
std::uint32_t LastEchoError();

// The echo service is not available in this process.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
// A reply came back, but its echoed data is not what was sent.
inline constexpr std::uint32_t kErrorUnexpectedNetError = 59;
// A parameter of the echo is outside what the service accepts.
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
// The target is neither a numeric address nor a name the resolver knows.
inline constexpr std::uint32_t kErrorHostNotFound = 11001;
