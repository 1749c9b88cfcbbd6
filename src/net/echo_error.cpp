/*
 * Keeps the last echo error per thread, None until one is set.
 */
#include "net/echo_error.h"

namespace {

thread_local EchoError t_lastEchoError = EchoError::None;

} // namespace

void SetLastEchoError(EchoError error) {
    t_lastEchoError = error;
}

EchoError LastEchoError() {
    return t_lastEchoError;
}
