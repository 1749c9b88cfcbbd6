#include "ui/device_finder.h"

#include "assign/address_suggestion.h"
#include "assign/device_text.h"
#include "assign/discovery.h"
#include "assign/system_services.h"
#include "base/shown_text.h"
#include "net/maker_registry.h"
#include "net/neighbour_table.h"
#include "net/route_table.h"
#include "ui/web_pages.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// "just now", "12 s ago", "3 min ago": how long since a device was last heard.
std::string AgoText(DeviceClock::duration since) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    if (seconds < 1) {
        return "just now";
    }
    if (seconds < 120) {
        return std::to_string(seconds) + " s ago";
    }
    return std::to_string(seconds / 60) + " min ago";
}

// Whether `a` comes before `b` in `column`'s own order.
bool Before(const DeviceRow& a, const DeviceRow& b, DeviceColumn column) {
    switch (column) {
    case DeviceColumn::Address:
        // Those without an address first: they are the ones waiting for one.
        return a.device.address.value_or(0) < b.device.address.value_or(0);
    case DeviceColumn::Mac:
        return MacNumber(a.device.mac) < MacNumber(b.device.mac);
    case DeviceColumn::LastHeard:
        return a.device.lastHeard > b.device.lastHeard;
    default:
        break;
    }
    const auto index = static_cast<std::size_t>(column);
    return Lowered(a.cells[index]) < Lowered(b.cells[index]);
}

} // namespace

DeviceSearchResult KernelSweepSearch::Search(const std::function<bool()>& stop) {
    DeviceSearchResult result;
    if (!m_services.DiscoverLocalAddresses(result.interfaces)) {
        result.problem = "This computer's adapters cannot be read";
        return result;
    }
    result.subnets = DiscoverySubnets(UsableAdapters(result.interfaces));
    if (result.subnets.empty()) {
        result.problem = "No adapter has a subnet with other hosts to search";
        return result;
    }
    DeviceList list;
    const SweepOutcome swept = SweepIntoList(result.subnets, list, stop);
    result.devices = list.Devices();
    if (!swept.neighboursReadable) {
        result.notes.emplace_back("the neighbour table could not be read");
    }
    result.notes.emplace_back("a device still without an address answers no sweep");

    for (const InterfaceDescription& description : result.interfaces) {
        if (description.hasAddress) {
            result.taken.push_back(description.address);
        }
    }
    std::vector<NeighbourEntry> neighbours;
    if (ReadNeighbourTable(neighbours)) {
        for (const NeighbourEntry& entry : neighbours) {
            result.taken.push_back(entry.address);
        }
    }
    std::vector<RouteEntry> routes;
    if (m_services.ReadRoutes(routes)) {
        for (const RouteEntry& route : routes) {
            result.taken.insert(result.taken.end(), route.gateways.begin(), route.gateways.end());
        }
    }
    return result;
}

CDeviceFinder::CDeviceFinder(DeviceFinderWindow& window, DeviceSearch& search,
                             const MakerRegistry& makers)
    : m_window(window), m_search(search), m_makers(makers) {}

CDeviceFinder::~CDeviceFinder() {
    m_stop = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDeviceFinder::Refresh() {
    if (m_searching) {
        return;
    }
    if (m_worker.joinable()) {
        m_worker.join(); // the last search's thread, done since its news came
    }
    m_searching = true;
    m_window.EnableRefresh(false);
    m_window.ShowState("Searching the adapters' subnets...");
    m_worker = std::thread([this] {
        DeviceSearchResult result = m_search.Search([this] { return m_stop.load(); });
        {
            const std::lock_guard lock(m_resultMutex);
            m_result = std::move(result);
        }
        m_window.PostFinderNews();
    });
}

void CDeviceFinder::OnNews() {
    std::optional<DeviceSearchResult> result;
    {
        const std::lock_guard lock(m_resultMutex);
        result.swap(m_result);
    }
    if (!result) {
        return;
    }
    m_searching = false;
    m_window.EnableRefresh(true);
    if (!result->problem.empty()) {
        m_state = result->problem;
        Show();
        return;
    }
    for (const HeardDevice& device : result->devices) {
        m_list.Hear(LastSighting(device));
    }
    m_interfaces = std::move(result->interfaces);
    m_subnets = std::move(result->subnets);
    m_taken = std::move(result->taken);
    const std::size_t count = m_list.Size();
    m_state = std::to_string(count) + (count == 1 ? " device" : " devices");
    for (const std::string& note : result->notes) {
        m_state += "; " + note;
    }
    Show();
}

void CDeviceFinder::SetFilter(std::string_view text) {
    m_filter = Lowered(text);
    Show();
}

void CDeviceFinder::SortBy(DeviceColumn column) {
    m_sortReversed = column == m_sortColumn && !m_sortReversed;
    m_sortColumn = column;
    Show();
}

std::optional<DevicePick> CDeviceFinder::Pick(std::size_t row) const {
    if (row >= m_shown.size()) {
        return std::nullopt;
    }
    const HeardDevice& device = m_shown[row].device;
    DevicePick pick;
    pick.mac = device.mac;
    if (!WantsSuggestion(device.address, m_subnets)) {
        pick.address = device.address;
        return pick;
    }
    pick.suggested = true;
    if (const SweepSubnet* subnet = LikeliestSubnet(m_subnets, device.adapterIndex)) {
        std::vector<Ipv4> taken = m_taken;
        for (const HeardDevice& heard : m_list.Devices()) {
            if (heard.address) {
                taken.push_back(*heard.address);
            }
        }
        pick.address = SuggestAddress(*subnet, taken);
    }
    return pick;
}

std::optional<std::string> CDeviceFinder::PageOf(std::size_t row) const {
    if (row >= m_shown.size() || !m_shown[row].device.address) {
        return std::nullopt;
    }
    return DevicePageAddress(*m_shown[row].device.address);
}

void CDeviceFinder::Show() {
    const DeviceClock::time_point now = DeviceClock::now();
    m_shown.clear();
    for (const HeardDevice& device : m_list.Devices()) {
        DeviceRow row = RowOf(device, now);
        const bool matches =
            m_filter.empty() ||
            std::any_of(row.cells.begin(), row.cells.end(), [this](const std::string& cell) {
                return Lowered(cell).find(m_filter) != std::string::npos;
            });
        if (matches) {
            m_shown.push_back(std::move(row));
        }
    }
    std::stable_sort(
        m_shown.begin(), m_shown.end(), [this](const DeviceRow& a, const DeviceRow& b) {
            return m_sortReversed ? Before(b, a, m_sortColumn) : Before(a, b, m_sortColumn);
        });
    m_window.ShowRows(m_shown);
    m_window.ShowState(m_state);
}

DeviceRow CDeviceFinder::RowOf(const HeardDevice& device, DeviceClock::time_point now) const {
    DeviceRow row;
    row.device = device;
    const auto cell = [&row](DeviceColumn column) -> std::string& {
        return row.cells[static_cast<std::size_t>(column)];
    };
    cell(DeviceColumn::Mac) = MacText(device.mac);
    cell(DeviceColumn::Maker) = MakerText(m_makers.Lookup(device.mac));
    cell(DeviceColumn::Address) = device.address ? FormatIpv4(*device.address) : "(none)";
    cell(DeviceColumn::HeardBy) = std::string(HeardByText(device.how));
    cell(DeviceColumn::HostName) = ShownText(device.hostName);
    cell(DeviceColumn::Adapter) = AdapterName(m_interfaces, device.adapterIndex);
    cell(DeviceColumn::LastHeard) = AgoText(now - device.lastHeard);
    cell(DeviceColumn::Conflict) = device.conflict ? std::string(kConflictText) : std::string();
    return row;
}
