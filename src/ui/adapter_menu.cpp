#include "ui/adapter_menu.h"

#include <algorithm>

void AdapterMenu::Fill(std::span<const InterfaceDescription> found) {
    m_adapters = UsableAdapters(found);
    m_chosen.assign(m_adapters.size(), true);
    m_named = false;
}

void AdapterMenu::FillNamed(std::span<const InterfaceDescription> named) {
    m_adapters.assign(named.begin(), named.end());
    m_chosen.assign(m_adapters.size(), true);
    m_named = true;
}

std::vector<MenuEntry> AdapterMenu::Entries() const {
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < m_adapters.size(); ++i) {
        entries.push_back({kAdapterCommandFirst + static_cast<unsigned>(i) * kAdapterCommandStep,
                           FormatIpv4(m_adapters[i].address) + " (" + m_adapters[i].name + ")",
                           m_chosen[i]});
    }
    return entries;
}

std::optional<bool> AdapterMenu::Toggle(unsigned commandId) {
    if (commandId < kAdapterCommandFirst ||
        (commandId - kAdapterCommandFirst) % kAdapterCommandStep != 0) {
        return std::nullopt;
    }
    const std::size_t index = (commandId - kAdapterCommandFirst) / kAdapterCommandStep;
    if (index >= m_chosen.size()) {
        return std::nullopt;
    }
    m_chosen[index] = !m_chosen[index];
    return m_chosen[index];
}

std::vector<std::string> AdapterMenu::ForRun(std::optional<Ipv4> wanted, std::size_t limit) const {
    std::vector<InterfaceDescription> chosen;
    for (std::size_t i = 0; i < m_adapters.size(); ++i) {
        if (m_chosen[i]) {
            chosen.push_back(m_adapters[i]);
        }
    }
    if (m_named || !wanted) {
        chosen.resize((std::min)(chosen.size(), limit));
    } else {
        chosen = LikeliestFirst(chosen, *wanted, limit);
    }
    std::vector<std::string> addresses;
    for (const InterfaceDescription& adapter : chosen) {
        addresses.push_back(FormatIpv4(adapter.address));
    }
    return addresses;
}
