#pragma once

#include "assign/assignment_procedure.h"
#include "net/adapter_choice.h"
#include "net/target_address.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class ProgressSink;
class SystemServices;

// What a started session found: whether it can assign, and what with.
struct SessionReadiness {
    bool hostNameRead = false; // false: nothing else was looked at
    bool toolsFound = false;
    // The adapters runs may go through: the usable interfaces in the system's order, or the
    // named ones in the order named.
    std::vector<InterfaceDescription> adapters;
    // Every address of this computer, with its prefix, usable or not: a wanted address is
    // checked against them.
    std::vector<LocalSubnet> ownSubnets;
    std::string toolDir;               // where the tools were found
    std::vector<std::string> warnings; // what will not work for this user, and how to mend it
    // False when start-up already knows the tools cannot change the tables (warnings say why).
    bool toolsCanChange = true;
    std::vector<Ipv4> undone;          // targets whose interrupted runs' leftovers were removed

    bool Ready() const { return hostNameRead && toolsFound && !adapters.empty(); }
};

// The engine, once for every front end: reads this computer's interfaces once, locates the
// tools, opens the journal and undoes what interrupted runs left, then runs assignments. A
// front end builds each AssignmentRequest from what its user gave and shows the progress the
// session reports; the session asks nothing of it.
class AssignmentSession final {
public:
    explicit AssignmentSession(SystemServices& system) : m_system(system) {}
    AssignmentSession(const AssignmentSession&) = delete;
    AssignmentSession& operator=(const AssignmentSession&) = delete;

    // Reads the computer's interfaces, once: a front end that checks what it was given against
    // them before start-up calls it first, and Start uses what it read. False when the host name
    // cannot be read.
    bool ReadInterfaces();
    // Every interface as read, in the system's order; empty before ReadInterfaces.
    const std::vector<InterfaceDescription>& Interfaces() const { return m_interfaces; }
    // Of the interfaces read, the one that holds `address`; null when none does.
    const InterfaceDescription* Holding(Ipv4 address) const;

    // Start-up: the interfaces (when not read yet), the adapters, the tools; when those are
    // there, the journal, the undoing of what interrupted runs left, and the warnings. Adapters
    // named in `named` are tried as named, whatever the wanted address. Every step is reported
    // to `progress`, "Ready!" (ProgressKind::Ready) when the session can assign.
    const SessionReadiness& Start(ProgressSink& progress, std::span<const Ipv4> named = {});
    const SessionReadiness& Readiness() const { return m_readiness; }

    // The interfaces changed: reads them afresh and takes the new addresses as the session's
    // own. False, with nothing changed, when the host name cannot be read.
    bool Reread();
    // After start-up found no adapter, and the interfaces changed: the adapters usable now,
    // and, when the tools were found and there is one, the rest of start-up from the journal
    // on. True when the session has become ready.
    bool BecomeReady(ProgressSink& progress);

    // The session's adapters to try for `target`, the likeliest first (named ones as named),
    // at most `limit`.
    std::vector<Ipv4> AdaptersFor(Ipv4 target, std::size_t limit) const;
    // The addresses of `adapters` to try for `target`, the likeliest first, at most `limit`;
    // without a target, in the order given. The one order of every front end's runs: the
    // session's own adapters above, the window's choice of them in its Adapters submenu.
    static std::vector<Ipv4> AdaptersFor(std::span<const InterfaceDescription> adapters,
                                         std::optional<Ipv4> target, std::size_t limit);

    // One assignment; several may run at once from several threads once started.
    AssignmentResult Assign(const AssignmentRequest& request, ProgressSink& progress) const;

private:
    void Finish(ProgressSink& progress);

    SystemServices& m_system;
    bool m_read = false;
    std::vector<InterfaceDescription> m_interfaces;
    bool m_named = false;
    SessionReadiness m_readiness;
};
