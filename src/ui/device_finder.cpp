/*
 * Finds the devices on the adapters' subnets and keeps a filtered, sorted table of them for a
 * window. A search runs on its own thread, either as one sweep through the system or as a tool
 * that goes on listening, and reports its results in pieces. Post merges the pieces under a lock
 * and wakes the window once; OnNews then moves them into the lasting list on the window's thread
 * and redraws. A new search waits until the end of the old one has come in as news, so two never
 * run together.
 */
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
#include <chrono>
#include <utility>

namespace {

// Used for both the filter and the text sort, so neither depends on case. The lambda takes
// unsigned char because std::tolower is undefined for negative values.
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
    // Seconds are shown up to 119 and whole minutes from 120 on, rounded down: 179 seconds give "2
    // min ago".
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
        // The comparison is turned round so that the device heard most recently comes first.
        return a.device.lastHeard > b.device.lastHeard;
    default:
        break;
    }
    const auto index = static_cast<std::size_t>(column);
    return Lowered(a.cells[index]) < Lowered(b.cells[index]);
}

} // namespace

namespace {

// The adapters and their subnets, into `ground`; false, with its problem said, when there is
// nothing to search.
bool ReadSearchGround(SystemServices& services, DeviceSearchResult& ground) {
    // On failure `ground` still holds what was read along with the problem, so callers report it
    // as it is.
    if (!services.DiscoverLocalAddresses(ground.interfaces)) {
        ground.problem = "This computer's adapters cannot be read";
        return false;
    }
    ground.subnets = DiscoverySubnets(UsableAdapters(ground.interfaces));
    if (ground.subnets.empty()) {
        ground.problem = "No adapter has a subnet with other hosts to search";
        return false;
    }
    return true;
}

// What no suggested address may be: the computer's own addresses, the neighbour table's
// entries and the gateways. Read once the sweeps are over, so that the table holds their hosts.
// The entries the kernel's sweep left unanswered (incomplete, failed) are nobody's: they are
// the very addresses that answered nothing.
std::vector<Ipv4> TakenAddresses(SystemServices& services,
                                 std::span<const InterfaceDescription> interfaces) {
    // A source that cannot be read adds nothing and is not reported. The same address may appear
    // more than once, as the neighbour table and the routes can both name a gateway.
    std::vector<Ipv4> taken;
    for (const InterfaceDescription& description : interfaces) {
        if (description.hasAddress) {
            taken.push_back(description.address);
        }
    }
    std::vector<NeighbourEntry> neighbours;
    if (ReadNeighbourTable(neighbours)) {
        for (const NeighbourEntry& entry : neighbours) {
            if (entry.state != NeighbourState::Incomplete &&
                entry.state != NeighbourState::Failed) {
                taken.push_back(entry.address);
            }
        }
    }
    std::vector<RouteEntry> routes;
    if (services.ReadRoutes(routes)) {
        for (const RouteEntry& route : routes) {
            taken.insert(taken.end(), route.gateways.begin(), route.gateways.end());
        }
    }
    return taken;
}

// The kernel's sweep of the subnets `ground` names, the whole of it reported at its end.
void SweepThroughSystem(SystemServices& services, DeviceSearchResult ground,
                        DeviceSearchReport& report, const std::function<bool()>& stop,
                        AfterTheSweep after = AfterTheSweep::Ends) {
    // `ground` may arrive with notes from the caller; those stay in front of the ones added here.
    // It needs its interfaces and subnets filled in, since the sweep and the taken addresses are
    // worked out from them.
    DeviceList list;
    const SweepOutcome swept = SweepIntoList(ground.subnets, list, stop);
    ground.devices = list.Devices();
    if (!swept.neighboursReadable) {
        ground.notes.emplace_back("the neighbour table could not be read");
    }
    // The note is left out when the caller says that something other than the end follows the
    // sweep.
    if (after == AfterTheSweep::Ends) {
        ground.notes.emplace_back(kSweepMissesUnaddressedNote);
    }
    ground.taken = TakenAddresses(services, ground.interfaces);
    report.Report(std::move(ground));
}

} // namespace

void KernelSweepSearch::Search(DeviceSearchReport& report, const std::function<bool()>& stop) {
    DeviceSearchResult ground;
    // A failed read is reported as well, as its problem is the only thing the window gets to show
    // for this search.
    if (!ReadSearchGround(m_services, ground)) {
        report.Report(std::move(ground));
        return;
    }
    if (!m_unheardNote.empty()) {
        ground.notes.push_back(m_unheardNote);
    }
    SweepThroughSystem(m_services, std::move(ground), report, stop, m_after);
}

// Reports the subnets first, then each device as it is heard. If the first run of the tool could
// not listen at all, the system's sweep takes over. Otherwise runs follow one another until a stop
// is asked for or a run goes wrong.
void ListenSearch::Search(DeviceSearchReport& report, const std::function<bool()>& stop) {
    DeviceSearchResult ground;
    if (!ReadSearchGround(m_services, ground)) {
        report.Report(std::move(ground));
        return;
    }
    // Copied because `ground` is moved into the report next, while each later run and the taken
    // addresses still need both lists.
    const std::vector<InterfaceDescription> interfaces = ground.interfaces;
    const std::vector<SweepSubnet> subnets = ground.subnets;
    report.Report(std::move(ground));

    // Each sighting goes out as a piece of its own, so a device can appear while the run is still
    // going on. Post gathers pieces that arrive faster than the window takes them.
    const auto heard = [&report](const Sighting& sighting) {
        DeviceSearchResult piece;
        piece.devices.push_back(DeviceOf(sighting));
        report.Report(std::move(piece));
    };
    bool listening = false;
    // Called by the tool's run when its sweeps are over, and by the loop below if that did not
    // happen. The piece it reports carries the addresses now taken and turns the window's state to
    // listening.
    const auto swept = [&] {
        listening = true;
        DeviceSearchResult piece;
        piece.taken = TakenAddresses(m_services, interfaces);
        piece.listening = true;
        report.Report(std::move(piece));
    };
    // A run ends at its time (the longest the tool grants), and the next listens on without
    // sweeping again: only Refresh sweeps anew.
    ListenPlan plan;
    plan.runSeconds = m_runSeconds;
    for (bool first = true; !stop(); first = false) {
        const auto started = std::chrono::steady_clock::now();
        const ListenOutcome outcome =
            ListenThroughTool(m_toolPath, subnets, interfaces, plan, heard, swept, stop);
        // Tested before the outcome is looked at, so a run cut short by a stop is not reported as
        // a problem.
        if (stop()) {
            return;
        }
        DeviceSearchResult piece;
        if (!outcome.heard && first) {
            // The tool could not be used after all: the kernel's sweep, which needs no tool.
            piece.notes.push_back(outcome.problem + "; swept through the system instead");
            // The piece starts out empty, and the sweep reads its adapters and subnets from it.
            piece.interfaces = interfaces;
            piece.subnets = subnets;
            SweepThroughSystem(m_services, std::move(piece), report, stop);
            return;
        }
        if (!outcome.problem.empty()) {
            // The tool's own reason comes first; the time is examined only when it gave none. With
            // runs of 60 seconds, one that ends after less than 30 counts as ended too early, and
            // the search ends with that problem.
            piece.problem = outcome.problem;
        } else if (std::chrono::steady_clock::now() - started <
                   std::chrono::seconds(m_runSeconds) / 2) {
            // Ended well before its time: starting it again would only spin.
            piece.problem = "the listen tool ended before its time";
        }
        if (!piece.problem.empty()) {
            report.Report(std::move(piece));
            return;
        }
        // The sweep belongs to the first run alone; later runs share this plan and just listen.
        plan.sweep = false;
        if (!listening) {
            swept(); // the first run's sweeps were cut short by its time: listen on all the same
        }
    }
}

// Hands what the search reports to the finder, from the search's thread.
class CDeviceFinder::Reporter final : public DeviceSearchReport {
public:
    explicit Reporter(CDeviceFinder& finder) : m_finder(finder) {}
    // Passes false because a piece does not end the search. The thread in Start posts the end once
    // Search has returned.
    void Report(DeviceSearchResult piece) override { m_finder.Post(std::move(piece), false); }

private:
    CDeviceFinder& m_finder;
};

CDeviceFinder::CDeviceFinder(DeviceFinderWindow& window, DeviceSearch& search,
                             const MakerRegistry& makers)
    : m_window(window), m_search(search), m_makers(makers) {}

// The thread uses this object, so it has to finish before the members go. The wait lasts until the
// search next looks at m_stop.
CDeviceFinder::~CDeviceFinder() {
    m_stop = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDeviceFinder::Refresh() {
    if (!m_searching) {
        Start();
        return;
    }
    // A search that is still sweeping is left to finish, and Refresh does nothing then. One that
    // is listening would not end by itself, so it is stopped and a new search is noted. The last
    // test keeps repeated clicks from noting it twice.
    if ((m_listening || m_stop) && !m_searchAgain) {
        // Stopped, not waited for: the new search starts when this one's end comes as news.
        m_searchAgain = true;
        m_stop = true;
        m_window.EnableRefresh(false);
        UpdateState();
        m_window.ShowState(m_state);
    }
}

bool CDeviceFinder::Stop() {
    if (!m_searching) {
        return false;
    }
    // Cancels a new search that Refresh had noted; otherwise OnNews would start it as soon as this
    // one ended.
    m_searchAgain = false;
    m_stop = true;
    return true;
}

// Clears the last search's problem and notes but keeps the list of devices, so those found earlier
// stay in the table while the new search runs.
void CDeviceFinder::Start() {
    if (m_worker.joinable()) {
        // Assigning to a std::thread that is still joinable terminates the program, so the old one
        // is joined first. The join also has to come before m_stop is cleared, or the old search
        // could miss its stop.
        m_worker.join(); // the last search's thread, done since its end came as news
    }
    m_stop = false;
    m_searching = true;
    m_listening = false;
    m_problem.clear();
    m_notes.clear();
    m_window.EnableRefresh(false);
    UpdateState();
    m_window.ShowState(m_state);
    m_worker = std::thread([this] {
        Reporter reporter(*this);
        m_search.Search(reporter, [this] { return m_stop.load(); });
        // Posted from the same thread after Search returns, so the end cannot overtake a piece
        // that Search itself reported on this thread.
        Post({}, true);
    });
}

// Merges a piece into the news the window has not yet taken. Empty fields mean "nothing new" and
// leave earlier values alone, notes add up, and the two flags can only turn on until OnNews takes
// the news away.
void CDeviceFinder::Post(DeviceSearchResult piece, bool ended) {
    {
        const std::lock_guard lock(m_newsMutex);
        PendingNews& news = m_news;
        for (const HeardDevice& device : piece.devices) {
            // The pending list merges repeated sightings of a device, so the news does not grow
            // with each one.
            news.devices.Hear(LastSighting(device));
        }
        DeviceSearchResult& rest = news.rest;
        if (!piece.interfaces.empty()) {
            rest.interfaces = std::move(piece.interfaces);
        }
        if (!piece.subnets.empty()) {
            rest.subnets = std::move(piece.subnets);
        }
        if (!piece.taken.empty()) {
            rest.taken = std::move(piece.taken);
        }
        if (!piece.problem.empty()) {
            rest.problem = std::move(piece.problem);
        }
        rest.notes.insert(rest.notes.end(), piece.notes.begin(), piece.notes.end());
        rest.listening = rest.listening || piece.listening;
        news.ended = news.ended || ended;
        // One wake-up covers everything gathered until the window takes it. Of fifty pieces posted
        // before OnNews runs, only the first reaches PostFinderNews.
        if (news.posted) {
            return; // the window will take this in with what it was told of before
        }
        news.posted = true;
    }
    // Called with the lock released, so OnNews can take it at once.
    m_window.PostFinderNews();
}

void CDeviceFinder::OnNews() {
    PendingNews news;
    {
        const std::lock_guard lock(m_newsMutex);
        // Swapping in fresh news also resets its posted flag, so the next piece wakes the window
        // again. The merging and drawing below then run without holding up the search's thread.
        std::swap(news, m_news);
    }
    if (!news.posted) {
        return;
    }
    // The oldest first, so that the list keeps the order they were heard in.
    const std::vector<HeardDevice> devices = news.devices.Devices();
    for (auto device = devices.rbegin(); device != devices.rend(); ++device) {
        m_list.Hear(LastSighting(*device));
    }
    DeviceSearchResult& rest = news.rest;
    if (!rest.interfaces.empty()) {
        m_interfaces = std::move(rest.interfaces);
    }
    if (!rest.subnets.empty()) {
        m_subnets = std::move(rest.subnets);
    }
    if (!rest.taken.empty()) {
        m_taken = std::move(rest.taken);
    }
    if (!rest.problem.empty()) {
        m_problem = std::move(rest.problem);
    }
    for (std::string& note : rest.notes) {
        // Notes can repeat from piece to piece, so each text is kept once per search.
        if (std::find(m_notes.begin(), m_notes.end(), note) == m_notes.end()) {
            m_notes.push_back(std::move(note));
        }
    }
    // Ignored when a new search is waiting: the old one is already being stopped, and Refresh must
    // stay disabled until the new one is listening or has ended.
    if (rest.listening && !m_searchAgain) {
        m_listening = true;
        m_window.EnableRefresh(true);
    }
    // Handled after the rest of the news, so the last devices are in the list before a waiting
    // search starts. Start then disables Refresh again and clears the problem and notes just taken
    // in.
    if (news.ended) {
        m_searching = false;
        m_listening = false;
        m_window.EnableRefresh(true);
        if (m_searchAgain) {
            m_searchAgain = false;
            Start();
        }
    }
    UpdateState();
    Show();
}

// A problem replaces the count only when no device is known. Otherwise it follows the count, as in
// "3 devices; " and then the problem, and the notes come last.
void CDeviceFinder::UpdateState() {
    const std::size_t count = m_list.Size();
    if (!m_problem.empty() && count == 0) {
        m_state = m_problem;
    } else {
        const std::string devices = std::to_string(count) + (count == 1 ? " device" : " devices");
        // A listening search that is being replaced is worded as searching, since its successor
        // will sweep again.
        if (m_listening && !m_searchAgain) {
            m_state = "Listening: " + devices + " heard";
        } else if (m_searching) {
            m_state = "Searching the adapters' subnets: " + devices + " found";
        } else {
            m_state = devices;
        }
        if (!m_problem.empty()) {
            m_state += "; " + m_problem;
        }
    }
    for (const std::string& note : m_notes) {
        m_state += "; " + note;
    }
}

void CDeviceFinder::SetFilter(std::string_view text) {
    // Lowered once here, so that Show has only the cells left to lower. An empty filter matches
    // each row.
    m_filter = Lowered(text);
    Show();
}

void CDeviceFinder::SortBy(DeviceColumn column) {
    // Choosing the current column again turns its order round, while another column starts in its
    // own order. m_sortColumn has to be updated after this line, or the comparison would always
    // hold.
    m_sortReversed = column == m_sortColumn && !m_sortReversed;
    m_sortColumn = column;
    Show();
}

// `row` counts the rows as shown, after filter and sort. Nothing is returned when it is past the
// end, which can happen if the table has shrunk since the click.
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
    // Marked as a suggestion even if no address can be offered: without a likely subnet the
    // address stays empty, and the caller must allow for that.
    pick.suggested = true;
    if (const SweepSubnet* subnet = LikeliestSubnet(m_subnets, device.adapterIndex)) {
        // m_taken dates from the last report of taken addresses, so the addresses of devices heard
        // since are added. A copy is used to leave the member as it was reported.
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
    // One time for the whole table, so that rows heard at the same moment show the same age.
    const DeviceClock::time_point now = DeviceClock::now();
    m_shown.clear();
    for (const HeardDevice& device : m_list.Devices()) {
        DeviceRow row = RowOf(device, now);
        // A row stays if any of its cells contains the filter, so typing part of a maker, an
        // address or even "min ago" works.
        const bool matches =
            m_filter.empty() ||
            std::any_of(row.cells.begin(), row.cells.end(), [this](const std::string& cell) {
                return Lowered(cell).find(m_filter) != std::string::npos;
            });
        if (matches) {
            m_shown.push_back(std::move(row));
        }
    }
    // The stable sort leaves rows that compare equal in the list's own order.
    std::stable_sort(
        m_shown.begin(), m_shown.end(), [this](const DeviceRow& a, const DeviceRow& b) {
            // Reversing swaps the arguments and does not negate the result: a negated "before"
            // would be true both ways for equal rows, which std::stable_sort does not allow.
            return m_sortReversed ? Before(b, a, m_sortColumn) : Before(a, b, m_sortColumn);
        });
    m_window.ShowRows(m_shown);
    m_window.ShowState(m_state);
}

DeviceRow CDeviceFinder::RowOf(const HeardDevice& device, DeviceClock::time_point now) const {
    DeviceRow row;
    // The device travels with its texts, since sorting, Pick and PageOf need its values and not
    // the cells made from them.
    row.device = device;
    const auto cell = [&row](DeviceColumn column) -> std::string& {
        return row.cells[static_cast<std::size_t>(column)];
    };
    cell(DeviceColumn::Mac) = MacText(device.mac);
    cell(DeviceColumn::Maker) = MakerText(m_makers.Lookup(device.mac));
    cell(DeviceColumn::Address) = device.address ? FormatIpv4(*device.address) : "(none)";
    cell(DeviceColumn::HeardBy) = std::string(HeardByText(device.how));
    // The name comes from outside this program, so it goes through ShownText before it is put in a
    // cell.
    cell(DeviceColumn::HostName) = ShownText(device.hostName);
    cell(DeviceColumn::Adapter) = AdapterName(m_interfaces, device.adapterIndex);
    cell(DeviceColumn::LastHeard) = AgoText(now - device.lastHeard);
    cell(DeviceColumn::Conflict) = device.conflict ? std::string(kConflictText) : std::string();
    return row;
}
