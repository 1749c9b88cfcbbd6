#include "net/echo_stop.h"

#include <utility>

namespace {

// Each thread's own: a batch's runs stop one by one, each in its own check.
thread_local EchoStopCheck t_check = nullptr;

} // namespace

EchoStopScope::EchoStopScope(EchoStopCheck check) : m_previous(std::move(t_check)) {
    t_check = std::move(check);
}

EchoStopScope::~EchoStopScope() {
    t_check = std::move(m_previous);
}

bool EchoStopRequested() {
    return t_check && t_check();
}

bool EchoStopWatched() {
    return static_cast<bool>(t_check);
}
