/*
 * Keeps the adapters and their choice flags in two parallel lists, where one index means one
 * adapter, and turns that index into a menu command and back. Fill or Refill sets both lists,
 * Toggle flips a flag, and Entries and ForRun read them. Commands follow list positions, so after
 * a Refill that changes the list, the menu has to be rebuilt from Entries.
 */
#include "ui/adapter_menu.h"

#include "assign/assignment_session.h"
#include "base/shown_text.h"

#include <algorithm>
#include <utility>

void AdapterMenu::Fill(std::span<const InterfaceDescription> found) {
    m_adapters = UsableAdapters(found);
    m_chosen.assign(m_adapters.size(), true);
}

std::vector<ProgressEvent> AdapterMenu::Refill(std::span<const InterfaceDescription> found) {
    const std::vector<InterfaceDescription> before =
        std::exchange(m_adapters, UsableAdapters(found));
    const std::vector<bool> chosenBefore = std::exchange(m_chosen, {});
    const auto named = [](const std::vector<InterfaceDescription>& adapters,
                          const std::string& name) {
        return std::find_if(adapters.begin(), adapters.end(),
                            [&](const InterfaceDescription& a) { return a.name == name; });
    };
    const auto holds = [](const std::vector<InterfaceDescription>& adapters,
                          const InterfaceDescription& adapter) {
        return std::any_of(adapters.begin(), adapters.end(), [&](const InterfaceDescription& a) {
            return a.name == adapter.name && a.address == adapter.address;
        });
    };

    std::vector<ProgressEvent> events;
    for (const InterfaceDescription& adapter : m_adapters) {
        const auto old = named(before, adapter.name);
        // The offset of `old` in `before` also indexes `chosenBefore`, as both lists were swapped
        // out together. The end test comes first, since the end offset has no flag.
        m_chosen.push_back(old == before.end() ||
                           chosenBefore[static_cast<std::size_t>(old - before.begin())]);
        if (!holds(before, adapter)) {
            ProgressEvent ready;
            ready.kind = ProgressKind::AdapterReady;
            ready.adapter = adapter.address;
            ready.text = adapter.name;
            events.push_back(std::move(ready));
        }
    }
    const auto saidGone = [&](const std::string& name) {
        return std::any_of(events.begin(), events.end(), [&](const ProgressEvent& event) {
            return event.kind == ProgressKind::AdapterGone && event.text == name;
        });
    };
    // Walks the old list, as a vanished name is no longer in m_adapters.
    for (const InterfaceDescription& adapter : before) {
        // An interface with several addresses is one adapter per address, but goes once.
        if (named(m_adapters, adapter.name) == m_adapters.end() && !saidGone(adapter.name)) {
            ProgressEvent gone;
            gone.kind = ProgressKind::AdapterGone;
            gone.text = adapter.name;
            events.push_back(std::move(gone));
        }
    }
    return events;
}

std::vector<MenuEntry> AdapterMenu::Entries() const {
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < m_adapters.size(); ++i) {
        // The third adapter, i = 2, gets 0x0100 + 2 * 0x0010 = 0x0120.
        entries.push_back(
            {kAdapterCommandFirst + static_cast<unsigned>(i) * kAdapterCommandStep,
             FormatIpv4(m_adapters[i].address) + " (" + ShownText(m_adapters[i].name) + ")",
             m_chosen[i]});
    }
    return entries;
}

std::optional<bool> AdapterMenu::Toggle(unsigned commandId) {
    // The lower bound is tested first because the unsigned subtraction would wrap. 0x0125 leaves
    // remainder 5 and is refused.
    if (commandId < kAdapterCommandFirst ||
        (commandId - kAdapterCommandFirst) % kAdapterCommandStep != 0) {
        return std::nullopt;
    }
    const std::size_t index = (commandId - kAdapterCommandFirst) / kAdapterCommandStep;
    // Refuses well-formed commands past the last adapter, and every command when the list is
    // empty.
    if (index >= m_chosen.size()) {
        return std::nullopt;
    }
    m_chosen[index] = !m_chosen[index];
    return m_chosen[index];
}

std::vector<Ipv4> AdapterMenu::ForRun(std::optional<Ipv4> wanted, std::size_t limit) const {
    // Filtering keeps the listed order; with nothing chosen, AdaptersFor receives an empty list.
    std::vector<InterfaceDescription> chosen;
    for (std::size_t i = 0; i < m_adapters.size(); ++i) {
        if (m_chosen[i]) {
            chosen.push_back(m_adapters[i]);
        }
    }
    return AssignmentSession::AdaptersFor(chosen, wanted, limit);
}
