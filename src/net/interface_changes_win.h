#pragma once

#include <functional>
#include <string>

// The system's notifications of changes to the IPv4 interfaces and their unicast addresses
// (NotifyIpInterfaceChange, NotifyUnicastIpAddressChange), for a window that follows the
// computer's adapters. It tells that something changed, not what: the interfaces are then read
// afresh. `onChange` runs on a thread of the system's, not the caller's: it should only hand the
// news on (post a message) and return.
class InterfaceChanges final {
public:
    explicit InterfaceChanges(std::function<void()> onChange);
    // Stops the notifications, waiting for a call of `onChange` in progress to end.
    ~InterfaceChanges();
    InterfaceChanges(const InterfaceChanges&) = delete;
    InterfaceChanges& operator=(const InterfaceChanges&) = delete;

    // False when neither notification could be asked for (Problem says why).
    bool Watching() const { return m_interfaceHandle != nullptr || m_addressHandle != nullptr; }
    const std::string& Problem() const { return m_problem; }

private:
    std::function<void()> m_onChange;
    void* m_interfaceHandle = nullptr; // HANDLE of NotifyIpInterfaceChange
    void* m_addressHandle = nullptr;   // HANDLE of NotifyUnicastIpAddressChange
    std::string m_problem;
};
