#include "ui/device_finder.h"

#include "net/maker_registry.h"
#include "support/device_search_cases.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// The window: records what it is shown, and lets the test wait for the worker's news as the
// window's event queue would.
class FakeFinderWindow final : public DeviceFinderWindow {
public:
    void ShowRows(std::span<const DeviceRow> rows) override { shownRows = rows.size(); }
    void ShowState(std::string_view text) override { state = text; }
    void EnableRefresh(bool enable) override { refreshEnabled = enable; }
    void PostFinderNews() override {
        const std::lock_guard lock(m_mutex);
        ++m_news;
        m_newsCame.notify_all();
    }

    // Waits for the news of a search, then hands it to the finder on this thread.
    void DeliverNews(CDeviceFinder& finder) {
        {
            std::unique_lock lock(m_mutex);
            m_newsCame.wait(lock, [this] { return m_news > 0; });
            --m_news;
        }
        finder.OnNews();
    }

    std::size_t shownRows = 0;
    std::string state;
    bool refreshEnabled = true;

private:
    std::mutex m_mutex;
    std::condition_variable m_newsCame;
    int m_news = 0;
};

// A search that answers what the test set; with `holdUntilStopped` it answers only once the
// finder asks it to stop, as a search under way when the window closes.
class FakeSearch final : public DeviceSearch {
public:
    DeviceSearchResult Search(const std::function<bool()>& stop) override {
        ++calls;
        if (holdUntilStopped) {
            // The stop is a flag the finder sets, with nothing to wake a waiter: look again and
            // again, as the kernel sweep does between its rounds.
            std::unique_lock lock(m_mutex);
            while (!stop()) {
                m_stopLooked.wait_for(lock, std::chrono::milliseconds(10));
            }
        }
        return result;
    }

    DeviceSearchResult result;
    bool holdUntilStopped = false;
    std::atomic<int> calls{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_stopLooked;
};

// Two adapters' subnets, three devices on the first: one still without an address, one outside
// every subnet (a factory default), one at home. The neighbour table knows 192.0.2.2.
DeviceSearchResult ThreeDevices() {
    DeviceSearchResult result = SearchOfEth0();
    result.subnets.push_back({3, Ip("10.0.0.1"), 24});
    result.devices = {
        HeardNow("02-00-00-00-00-01", std::nullopt, HeardBy::DhcpDiscover, "cam\x1b[2J"),
        HeardNow("00-1a-2b-00-00-02", Ip("169.254.1.1"), HeardBy::ArpAnnouncement),
        HeardNow("00-1a-2b-00-00-03", Ip("192.0.2.3"), HeardBy::SweepAnswer)};
    result.notes = {"a note"};
    return result;
}

class DeviceFinderTest : public testing::Test {
protected:
    DeviceFinderTest() { makers.AddCsv("MA-L,001A2B,Acme Devices,Somewhere\n"); }

    void Search(CDeviceFinder& finder) {
        finder.Refresh();
        window.DeliverNews(finder);
    }

    std::string Cell(const CDeviceFinder& finder, std::size_t row, DeviceColumn column) {
        return finder.Rows()[row].cells[static_cast<std::size_t>(column)];
    }

    FakeFinderWindow window;
    FakeSearch search;
    MakerRegistry makers;
};

TEST_F(DeviceFinderTest, ShowsEachDeviceInWordsByAddress) {
    search.result = ThreeDevices();
    CDeviceFinder finder(window, search, makers);
    Search(finder);
    ASSERT_EQ(finder.Rows().size(), 3u);
    EXPECT_EQ(window.shownRows, 3u);
    EXPECT_TRUE(window.refreshEnabled);
    EXPECT_EQ(window.state, "3 devices; a note");
    // Without an address first: those wait for one.
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Address), "(none)");
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Maker), "(locally administered)");
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::HeardBy), "DHCP discover");
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::HostName), "cam\\x1b[2J"); // never raw
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Adapter), "eth0");
    EXPECT_EQ(Cell(finder, 1, DeviceColumn::Address), "169.254.1.1");
    EXPECT_EQ(Cell(finder, 2, DeviceColumn::Address), "192.0.2.3");
    EXPECT_EQ(Cell(finder, 2, DeviceColumn::Maker), "Acme Devices");
}

TEST_F(DeviceFinderTest, FiltersAnyCellInAnyCaseAndSortsBothWays) {
    search.result = ThreeDevices();
    CDeviceFinder finder(window, search, makers);
    Search(finder);
    finder.SetFilter("ACME");
    ASSERT_EQ(finder.Rows().size(), 2u);
    EXPECT_EQ(window.shownRows, 2u);
    finder.SortBy(DeviceColumn::Address);
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Address), "192.0.2.3");
    finder.SortBy(DeviceColumn::Address);
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Address), "169.254.1.1");
    finder.SetFilter("");
    finder.SortBy(DeviceColumn::HeardBy);
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::HeardBy), "ARP announcement");
}

TEST_F(DeviceFinderTest, APickCarriesTheAddressOrASuggestionNothingHolds) {
    search.result = ThreeDevices();
    CDeviceFinder finder(window, search, makers);
    Search(finder);
    // The adapter's own .1 and the neighbour's .2 are taken, and so is the device at .3.
    for (std::size_t row : {0u, 1u}) {
        const auto pick = finder.Pick(row);
        ASSERT_TRUE(pick.has_value());
        EXPECT_TRUE(pick->suggested);
        EXPECT_EQ(pick->address, Ip("192.0.2.4"));
    }
    const auto home = finder.Pick(2);
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(home->mac, Mac("00-1a-2b-00-00-03"));
    EXPECT_FALSE(home->suggested);
    EXPECT_EQ(home->address, Ip("192.0.2.3"));
    EXPECT_FALSE(finder.Pick(3).has_value());

    // A device's own page, only for one with an address.
    EXPECT_EQ(finder.PageOf(0), std::nullopt);
    EXPECT_EQ(finder.PageOf(2), "http://192.0.2.3/");
    EXPECT_EQ(finder.PageOf(3), std::nullopt);
}

TEST_F(DeviceFinderTest, KeepsTheDevicesOfEarlierSearches) {
    search.result = ThreeDevices();
    CDeviceFinder finder(window, search, makers);
    Search(finder);
    search.result.devices = {HeardNow("00-1a-2b-00-00-09", Ip("192.0.2.9"), HeardBy::SweepAnswer)};
    Search(finder);
    EXPECT_EQ(finder.Rows().size(), 4u);
    EXPECT_EQ(search.calls, 2);
}

TEST_F(DeviceFinderTest, SaysWhyNothingCouldBeSearched) {
    search.result.problem = "No adapter has a subnet with other hosts to search";
    CDeviceFinder finder(window, search, makers);
    Search(finder);
    EXPECT_EQ(window.state, "No adapter has a subnet with other hosts to search");
    EXPECT_TRUE(finder.Rows().empty());
}

TEST_F(DeviceFinderTest, OneSearchAtATimeAndClosingStopsIt) {
    search.holdUntilStopped = true;
    {
        CDeviceFinder finder(window, search, makers);
        finder.Refresh();
        EXPECT_FALSE(window.refreshEnabled);
        EXPECT_TRUE(finder.Searching());
        finder.Refresh();
    } // the search ends only because the finder asks it to stop
    EXPECT_EQ(search.calls, 1);
}

} // namespace
