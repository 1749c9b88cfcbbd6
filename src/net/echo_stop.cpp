#include "net/echo_stop.h"

#include <type_traits>
#include <utility>

namespace {

// Each thread's own: a batch's runs stop one by one, each in its own check. Only a pointer to
// the innermost scope's check: thread storage with a destructor is destroyed after its memory
// is freed when a MinGW-w64 thread ends, so the check itself lives in the scope.
thread_local const EchoStopCheck* t_check = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_check)>);

} // namespace

EchoStopScope::EchoStopScope(EchoStopCheck check)
    : m_check(std::move(check)), m_previous(t_check) {
    t_check = m_check ? &m_check : nullptr;
}

EchoStopScope::~EchoStopScope() {
    t_check = m_previous;
}

bool EchoStopRequested() {
    return t_check != nullptr && (*t_check)();
}

bool EchoStopWatched() {
    return t_check != nullptr;
}
