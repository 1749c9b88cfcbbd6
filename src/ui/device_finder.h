#pragma once

#include "assign/device_list.h"
#include "net/adapter_choice.h"
#include "net/address_text.h"
#include "net/kernel_sweep.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class MakerRegistry;
class SystemServices;

// The device window's behaviour, toolkit-neutral like the main dialog's: it searches the
// adapters' links on a worker thread, keeps every device heard in a DeviceList across searches,
// and shows them filtered and sorted; a picked device fills the main dialog's fields. The Qt
// and Win32 windows only lay it out and hand it their events.

// The device window's columns, in the order shown.
enum class DeviceColumn { Mac, Maker, Address, HeardBy, HostName, Adapter, LastHeard, Conflict };
inline constexpr std::size_t kDeviceColumnCount = 8;
inline constexpr std::array<std::string_view, kDeviceColumnCount> kDeviceColumnTitles{
    "MAC", "Maker", "Address", "Heard by", "Host name", "Adapter", "Last heard", "Conflict"};

// One device as the window shows it: each cell's text, escaped as all shown text is.
struct DeviceRow {
    HeardDevice device;
    std::array<std::string, kDeviceColumnCount> cells;
};

// What one search of the adapters' links found, and what the suggestions of addresses need.
struct DeviceSearchResult {
    std::vector<HeardDevice> devices;
    std::vector<InterfaceDescription> interfaces; // to name the adapters
    std::vector<SweepSubnet> subnets;             // the subnets searched
    // What no suggestion may be: the neighbour table's entries, the gateways, the computer's
    // own addresses.
    std::vector<Ipv4> taken;
    std::string problem;            // why nothing could be searched; empty when it could
    std::vector<std::string> notes; // what the user should know of what was not searched
};

// The window's way to the computer: one search of its links, made on the finder's worker
// thread. `stop` turns true when the window closes; the search then ends early.
class DeviceSearch {
public:
    virtual ~DeviceSearch() = default;
    virtual DeviceSearchResult Search(const std::function<bool()>& stop) = 0;
};

// The search anyone may make: each usable adapter's subnet swept through the kernel. It finds
// the devices that answer ARP at an address, none still without one.
class KernelSweepSearch final : public DeviceSearch {
public:
    explicit KernelSweepSearch(SystemServices& services) : m_services(services) {}
    DeviceSearchResult Search(const std::function<bool()>& stop) override;

private:
    SystemServices& m_services;
};

// What the behaviour asks of its window.
class DeviceFinderWindow {
public:
    virtual ~DeviceFinderWindow() = default;
    // The rows to show, filtered and sorted, replacing those shown.
    virtual void ShowRows(std::span<const DeviceRow> rows) = 0;
    // One line under the list: searching, how many found, what is missing.
    virtual void ShowState(std::string_view text) = 0;
    virtual void EnableRefresh(bool enable) = 0;
    // Has the window's own thread call CDeviceFinder::OnNews from its event queue. Called from
    // the worker; safe on any thread while the window exists.
    virtual void PostFinderNews() = 0;
};

// A device picked to be given an address: its MAC and the address for the IP field, its own
// or, when it has none this computer can reach, a suggested free one (or none at all).
struct DevicePick {
    MacAddress mac{};
    std::optional<Ipv4> address;
    bool suggested = false;
};

class CDeviceFinder final {
public:
    CDeviceFinder(DeviceFinderWindow& window, DeviceSearch& search, const MakerRegistry& makers);
    // Stops a search under way and waits for its thread.
    ~CDeviceFinder();
    CDeviceFinder(const CDeviceFinder&) = delete;
    CDeviceFinder& operator=(const CDeviceFinder&) = delete;

    // Starts a new search, unless one is under way.
    void Refresh();
    // On the window's thread, after PostFinderNews: takes in what the search found.
    void OnNews();

    // Shows only the rows that hold `text` in a cell, any case; empty shows all.
    void SetFilter(std::string_view text);
    // Sorts by `column`: addresses by number, the last heard most recent first, the rest as
    // text; the same column again reverses the order.
    void SortBy(DeviceColumn column);

    // The rows as shown.
    std::span<const DeviceRow> Rows() const { return m_shown; }
    // The device of shown row `row`, with the address for the IP field; nothing past the end.
    std::optional<DevicePick> Pick(std::size_t row) const;
    // The web page the device of shown row `row` may serve; nothing without an address.
    std::optional<std::string> PageOf(std::size_t row) const;
    bool Searching() const { return m_searching; }

private:
    void Show();
    DeviceRow RowOf(const HeardDevice& device, DeviceClock::time_point now) const;

    DeviceFinderWindow& m_window;
    DeviceSearch& m_search;
    const MakerRegistry& m_makers;

    DeviceList m_list;
    std::vector<InterfaceDescription> m_interfaces;
    std::vector<SweepSubnet> m_subnets;
    std::vector<Ipv4> m_taken;
    std::string m_filter;
    DeviceColumn m_sortColumn = DeviceColumn::Address;
    bool m_sortReversed = false;
    std::vector<DeviceRow> m_shown;
    std::string m_state;

    bool m_searching = false;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_resultMutex;
    std::optional<DeviceSearchResult> m_result; // guarded by m_resultMutex
};
