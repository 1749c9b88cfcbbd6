#include "net/echo_stop.h"

#include <atomic>

namespace {

std::atomic<EchoStopCheck> g_check{nullptr};

} // namespace

EchoStopScope::EchoStopScope(EchoStopCheck check) : m_previous(g_check.exchange(check)) {}

EchoStopScope::~EchoStopScope() {
    g_check.store(m_previous);
}

bool EchoStopRequested() {
    const EchoStopCheck check = g_check.load();
    return check != nullptr && check();
}
