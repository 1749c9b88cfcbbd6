#include "net/interface_changes_win.h"

// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
// clang-format on

#include <string>
#include <utility>

namespace {

void CALLBACK OnInterfaceChange(PVOID context, PMIB_IPINTERFACE_ROW /*row*/,
                                MIB_NOTIFICATION_TYPE type) {
    // The first call, asked for by no one, cannot come: initial notification is off.
    if (type != MibInitialNotification) {
        (*static_cast<std::function<void()>*>(context))();
    }
}

void CALLBACK OnAddressChange(PVOID context, PMIB_UNICASTIPADDRESS_ROW /*row*/,
                              MIB_NOTIFICATION_TYPE type) {
    if (type != MibInitialNotification) {
        (*static_cast<std::function<void()>*>(context))();
    }
}

} // namespace

InterfaceChanges::InterfaceChanges(std::function<void()> onChange)
    : m_onChange(std::move(onChange)) {
    // An adapter that comes or goes changes an interface; one that gets or loses an address,
    // a cable plugged into a configured port for one, may change only its address rows.
    HANDLE handle = nullptr;
    DWORD status = NotifyIpInterfaceChange(AF_INET, OnInterfaceChange, &m_onChange, FALSE, &handle);
    if (status == NO_ERROR) {
        m_interfaceHandle = handle;
    } else {
        m_problem = "NotifyIpInterfaceChange failed with error " + std::to_string(status);
    }
    handle = nullptr;
    status = NotifyUnicastIpAddressChange(AF_INET, OnAddressChange, &m_onChange, FALSE, &handle);
    if (status == NO_ERROR) {
        m_addressHandle = handle;
    } else if (m_problem.empty()) {
        m_problem = "NotifyUnicastIpAddressChange failed with error " + std::to_string(status);
    }
}

InterfaceChanges::~InterfaceChanges() {
    // CancelMibChangeNotify2 returns once no callback runs any more: m_onChange outlives them.
    if (m_interfaceHandle != nullptr) {
        CancelMibChangeNotify2(m_interfaceHandle);
    }
    if (m_addressHandle != nullptr) {
        CancelMibChangeNotify2(m_addressHandle);
    }
}
