#pragma once

#include "assign/device_list.h"
#include "assign/discovery.h"
#include "net/adapter_choice.h"
#include "net/address_text.h"
#include "net/kernel_sweep.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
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

// What a search of the adapters' links found: the whole of it, or a piece of it as the search
// reports while it goes on. In a piece, empty adapters, subnets and taken addresses leave those
// known before as they are; devices and notes add to those known.
struct DeviceSearchResult {
    std::vector<HeardDevice> devices;
    std::vector<InterfaceDescription> interfaces; // to name the adapters
    std::vector<SweepSubnet> subnets;             // the subnets searched
    // What no suggestion may be: the neighbour table's entries, the gateways, the computer's
    // own addresses.
    std::vector<Ipv4> taken;
    std::string problem;            // why the search could not start or go on; empty when fine
    std::vector<std::string> notes; // what the user should know of what was not searched
    bool listening = false;         // the sweeps are over; the search listens until stopped
};

// Where a search reports what it finds, as it finds it. Called on the search's own thread;
// never blocks for long, and a flood of reports cannot grow what waits for the window.
class DeviceSearchReport {
public:
    virtual ~DeviceSearchReport() = default;
    virtual void Report(DeviceSearchResult piece) = 0;
};

// The window's way to the computer: one search of its links, made on the finder's worker
// thread, each piece reported as it comes. It ends when it has no more to find or when `stop`
// turns true (the window closes, or Refresh asks for a new search), keeping nothing back.
class DeviceSearch {
public:
    virtual ~DeviceSearch() = default;
    virtual void Search(DeviceSearchReport& report, const std::function<bool()>& stop) = 0;
};

// What a kernel sweep says of what it cannot find, unless listening follows it.
inline constexpr const char* kSweepMissesUnaddressedNote =
    "a device still without an address answers no sweep";

// What follows a kernel sweep in the search that makes it: nothing, or listening that hears
// devices still without an address (Windows' DHCP port).
enum class AfterTheSweep { Ends, Listens };

// The search anyone may make: each usable adapter's subnet swept through the kernel. It finds
// the devices that answer ARP at an address, none still without one, and says so unless
// listening follows; `unheardNote`, when given, says who could hear more.
class KernelSweepSearch final : public DeviceSearch {
public:
    explicit KernelSweepSearch(SystemServices& services, std::string unheardNote = {},
                               AfterTheSweep after = AfterTheSweep::Ends)
        : m_services(services), m_unheardNote(std::move(unheardNote)), m_after(after) {}
    void Search(DeviceSearchReport& report, const std::function<bool()>& stop) override;

private:
    SystemServices& m_services;
    std::string m_unheardNote;
    AfterTheSweep m_after;
};

// The search that also hears devices still without an address: each usable adapter's subnet
// swept by the listen tool at `toolPath`, then listened on for as long as the search goes on,
// the tool started again each time a run ends at its time. When the tool's first run says
// nothing, it sweeps as KernelSweepSearch does and says why.
class ListenSearch final : public DeviceSearch {
public:
    ListenSearch(SystemServices& services, std::string toolPath,
                 std::uint32_t runSeconds = kListenRunSeconds)
        : m_services(services), m_toolPath(std::move(toolPath)), m_runSeconds(runSeconds) {}
    void Search(DeviceSearchReport& report, const std::function<bool()>& stop) override;

private:
    SystemServices& m_services;
    std::string m_toolPath;
    std::uint32_t m_runSeconds;
};

// The search the device window makes on this computer, for both windows. On Linux, through
// the listen tool where this process can use it (ListenToolCannotHear), otherwise (no tool
// installed, not a member of its group) through the kernel, with a note on who could hear
// more. On Windows, through the kernel and UDP port 67 (DhcpPortSearch).
std::unique_ptr<DeviceSearch> MakeDeviceSearch(SystemServices& services);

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

    // Starts a new search. A search still sweeping goes on; one that only listens, or that was
    // stopped, is ended and a new one (sweeps first) starts once it has.
    void Refresh();
    // Ends the search under way, as when the window is closed; what it heard stays, and its
    // end still comes as news. False when none was under way.
    bool Stop();
    // On the window's thread, after PostFinderNews: takes in what the search found since.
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
    // A search is under way: sweeping, or listening.
    bool Searching() const { return m_searching; }
    bool Listening() const { return m_listening; }

private:
    // What the search reported that the window has not taken in yet: its devices in a list of
    // their own, as bounded as any.
    struct PendingNews {
        DeviceList devices;
        DeviceSearchResult rest; // all but the devices, merged as the pieces come
        bool ended = false;      // the search has ended
        bool posted = false;     // the window has been told and has not taken it in yet
    };
    class Reporter;

    void Start();
    void Post(DeviceSearchResult piece, bool ended);
    void UpdateState();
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
    std::string m_problem;
    std::vector<std::string> m_notes;
    std::string m_state;

    bool m_searching = false;
    bool m_listening = false;
    bool m_searchAgain = false; // Refresh stopped a listening search: a new one follows it
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_newsMutex;
    PendingNews m_news; // guarded by m_newsMutex
};
