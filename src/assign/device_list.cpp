/*
 * Keeps heard devices in a list ordered by latest arrival, with a map from MAC to list node and a
 * count of claims per address. Hear changes the three together: it finds or makes the node, puts
 * it in front and adjusts the claims. Find and Devices hand out copies whose conflict mark is
 * worked out from those counts at that moment. Nothing here locks, so threads sharing a list must
 * take turns.
 */
#include "assign/device_list.h"

#include <algorithm>

std::size_t DeviceList::MacHash::operator()(const MacAddress& mac) const {
    return std::hash<std::uint64_t>{}(MacNumber(mac));
}

Sighting LastSighting(const HeardDevice& device) {
    Sighting sighting;
    sighting.mac = device.mac;
    sighting.address = device.address;
    sighting.adapterIndex = device.adapterIndex;
    sighting.how = device.how;
    sighting.hostName = device.hostName;
    sighting.vendorClass = device.vendorClass;
    sighting.when = device.lastHeard;
    return sighting;
}

HeardDevice DeviceOf(const Sighting& sighting) {
    HeardDevice device;
    device.mac = sighting.mac;
    device.address = sighting.address;
    device.adapterIndex = sighting.adapterIndex;
    device.how = sighting.how;
    device.hostName = sighting.hostName;
    device.vendorClass = sighting.vendorClass;
    device.firstHeard = device.lastHeard = sighting.when;
    return device;
}

// At least one: with room for 0, the first new device would make Hear call back() on an empty
// list.
DeviceList::DeviceList(std::size_t most) : m_most(std::max<std::size_t>(most, 1)) {}

std::optional<DeviceChange> DeviceList::Hear(const Sighting& sighting) {
    if (KindOfMac(sighting.mac) != MacKind::Device) {
        return std::nullopt;
    }
    const std::optional<Ipv4> address =
        sighting.address == Ipv4{0} ? std::nullopt : sighting.address;
    const auto found = m_byMac.find(sighting.mac);
    if (found == m_byMac.end()) {
        if (m_entries.size() >= m_most) {
            const HeardDevice& oldest = m_entries.back();
            // `oldest` refers into the last node, so its claim and its map entry go before
            // pop_back destroys it.
            Claim(oldest.address, -1);
            m_byMac.erase(oldest.mac);
            m_entries.pop_back();
            ++m_dropped;
        }
        HeardDevice device = DeviceOf(sighting);
        device.address = address;
        m_entries.push_front(std::move(device));
        // The map can hold list iterators because neither a splice nor the removal of other nodes
        // invalidates them.
        m_byMac.emplace(sighting.mac, m_entries.begin());
        Claim(address, +1);
        return DeviceChange::Added;
    }
    // Heard again: to the front, as the most recent.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    HeardDevice& device = *found->second;
    bool changed = device.adapterIndex != sighting.adapterIndex || device.how != sighting.how;
    // A device that says nothing of an address (a probe, a DISCOVER) keeps the one it claimed.
    if (address && address != device.address) {
        Claim(device.address, -1);
        Claim(address, +1);
        device.address = address;
        changed = true;
    }
    for (const auto& [known, said] : {std::pair{&device.hostName, &sighting.hostName},
                                      std::pair{&device.vendorClass, &sighting.vendorClass}}) {
        if (!said->empty() && *said != *known) {
            *known = *said;
            changed = true;
        }
    }
    device.adapterIndex = sighting.adapterIndex;
    device.how = sighting.how;
    // A sighting handed on from another list may be older than the last one here, so the time
    // never goes back, though the device still moves to the front.
    device.lastHeard = std::max(device.lastHeard, sighting.when);
    return changed ? DeviceChange::Changed : DeviceChange::Heard;
}

void DeviceList::Claim(const std::optional<Ipv4>& address, int change) {
    if (!address) {
        return;
    }
    std::uint32_t& claims = m_claims[*address];
    // Two devices claiming one address bring its count to 2; when one moves to another address the
    // count is 1, and at 0 the entry goes. Each -1 must match an earlier +1, or the unsigned count
    // would wrap.
    claims = static_cast<std::uint32_t>(static_cast<int>(claims) + change);
    if (claims == 0) {
        m_claims.erase(*address);
    }
}

HeardDevice DeviceList::Marked(const HeardDevice& device) const {
    HeardDevice marked = device;
    if (device.address) {
        const auto claims = m_claims.find(*device.address);
        // The device's own claim is among those counted, so a conflict starts at 2.
        marked.conflict = claims != m_claims.end() && claims->second > 1;
    }
    return marked;
}

std::optional<HeardDevice> DeviceList::Find(const MacAddress& mac) const {
    const auto found = m_byMac.find(mac);
    if (found == m_byMac.end()) {
        return std::nullopt;
    }
    return Marked(*found->second);
}

std::vector<HeardDevice> DeviceList::Devices() const {
    std::vector<HeardDevice> devices;
    devices.reserve(m_entries.size());
    for (const HeardDevice& device : m_entries) {
        devices.push_back(Marked(device));
    }
    return devices;
}

std::size_t DeviceList::Size() const {
    return m_entries.size();
}

std::size_t DeviceList::Dropped() const {
    return m_dropped;
}
