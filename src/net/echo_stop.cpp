#include "net/echo_stop.h"

namespace {

// Each thread's own: a batch's runs stop one by one, each in its own check.
thread_local EchoStopCheck t_check = nullptr;

} // namespace

EchoStopScope::EchoStopScope(EchoStopCheck check) : m_previous(t_check) {
    t_check = check;
}

EchoStopScope::~EchoStopScope() {
    t_check = m_previous;
}

bool EchoStopRequested() {
    return t_check != nullptr && t_check();
}

bool EchoStopWatched() {
    return t_check != nullptr;
}
