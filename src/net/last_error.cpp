/*
 * Keeps one error code per thread, zero until that thread sets one.
 */
#include "net/last_error.h"

namespace {

thread_local std::uint32_t t_lastEchoError = 0;

} // namespace

void SetLastEchoError(std::uint32_t code) {
    t_lastEchoError = code;
}

std::uint32_t LastEchoError() {
    return t_lastEchoError;
}
