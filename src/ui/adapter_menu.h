#pragma once

#include "assign/progress.h"
#include "net/adapter_choice.h"
#include "ui/dialog_window.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The Adapters submenu's commands, one per adapter, 16 apart: the system keeps the low four
// bits of a system command for itself (kSysCommandMask).
inline constexpr unsigned kAdapterCommandFirst = 0x0100;
inline constexpr unsigned kAdapterCommandStep = 0x0010;

// The adapters the main dialog may try: those of the computer's interfaces that can carry the
// method, read once at start-up, each chosen or not in the Adapters submenu. The choice lasts
// while the window is open; the order is decided afresh for each wanted address.
class AdapterMenu final {
public:
    // Keeps the usable entries of `found`, in the system's order, all chosen.
    void Fill(std::span<const InterfaceDescription> found);
    // After the computer's interfaces changed: keeps the usable entries of `found` as Fill does,
    // an adapter keeping the choice the user made of its name, a new name chosen. Returns one
    // event per adapter that came or changed its address (AdapterReady), then per adapter name
    // that went (AdapterGone), in the system's order; none when nothing of that changed.
    std::vector<ProgressEvent> Refill(std::span<const InterfaceDescription> found);

    std::size_t Count() const { return m_adapters.size(); }
    // One entry per adapter, "192.0.2.1 (eth0)" (the name as ShownText shows it), checked when
    // chosen.
    std::vector<MenuEntry> Entries() const;
    // Flips the choice of the adapter of `commandId`: its new state; nothing when the command
    // is not an adapter's.
    std::optional<bool> Toggle(unsigned commandId);
    // The addresses to try for `wanted`: the chosen adapters in the engine's order
    // (AssignmentSession::AdaptersFor), at most `limit`. Without a wanted address, in the order
    // listed.
    std::vector<Ipv4> ForRun(std::optional<Ipv4> wanted, std::size_t limit) const;

private:
    std::vector<InterfaceDescription> m_adapters;
    std::vector<bool> m_chosen;
};
