#include "ui/device_finder.h"

#include "net/maker_registry.h"
#include "support/device_search_cases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
        ++posts;
        m_newsCame.notify_all();
    }

    // Waits for news of the search, then hands it to the finder on this thread.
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
    std::atomic<int> posts{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_newsCame;
    int m_news = 0;
};

// A search that reports what the test set, at once. With `holdUntilStopped` it then goes on
// until the finder asks it to stop, as a search under way when the window closes. With
// `stepwise` it reports instead each piece the test hands it, as it is handed, until the test
// ends it or the finder stops it.
class FakeSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& stop) override {
        ++calls;
        if (!stepwise) {
            report.Report(result);
        }
        std::unique_lock lock(m_mutex);
        // The stop is a flag the finder sets, with nothing to wake a waiter: look again and
        // again, as the searches do between their reads.
        while (!stop() && (holdUntilStopped || stepwise)) {
            if (!m_pieces.empty()) {
                DeviceSearchResult piece = std::move(m_pieces.front());
                m_pieces.erase(m_pieces.begin());
                lock.unlock();
                report.Report(std::move(piece));
                lock.lock();
            } else if (m_end) {
                break;
            } else {
                m_handed.wait_for(lock, std::chrono::milliseconds(10));
            }
        }
        m_end = false;
        m_returned = true;
        m_handed.notify_all();
    }

    void Hand(DeviceSearchResult piece) {
        const std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
        m_returned = false;
        m_handed.notify_all();
    }
    void End() {
        const std::lock_guard lock(m_mutex);
        m_end = true;
        m_handed.notify_all();
    }
    // Waits until the search has reported all it was handed and returned.
    void WaitReturned() {
        std::unique_lock lock(m_mutex);
        m_handed.wait(lock, [this] { return m_returned && m_pieces.empty(); });
    }

    DeviceSearchResult result;
    bool holdUntilStopped = false;
    bool stepwise = false;
    std::atomic<int> calls{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::vector<DeviceSearchResult> m_pieces;
    bool m_end = false;
    bool m_returned = false;
};

// A piece of news with one device heard in it.
DeviceSearchResult PieceWith(HeardDevice device, bool listening = false) {
    DeviceSearchResult piece;
    piece.devices.push_back(std::move(device));
    piece.listening = listening;
    return piece;
}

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

    // Starts a search and takes in its news until it has ended.
    void Search(CDeviceFinder& finder) {
        finder.Refresh();
        DeliverUntilEnded(finder);
    }

    // Starts a stepwise search and takes in its first piece, `ground`.
    void StartStepwise(CDeviceFinder& finder, DeviceSearchResult ground) {
        search.stepwise = true;
        finder.Refresh();
        search.Hand(std::move(ground));
        window.DeliverNews(finder);
    }

    void DeliverUntilEnded(CDeviceFinder& finder) {
        while (finder.Searching()) {
            window.DeliverNews(finder);
        }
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

TEST_F(DeviceFinderTest, ShowsEachPieceAsItComesWhileTheSearchGoesOn) {
    CDeviceFinder finder(window, search, makers);
    DeviceSearchResult ground = SearchOfEth0();
    ground.devices = {HeardNow("00-1a-2b-00-00-03", Ip("192.0.2.3"), HeardBy::SweepAnswer)};
    StartStepwise(finder, ground);
    EXPECT_TRUE(finder.Searching());
    EXPECT_FALSE(finder.Listening());
    EXPECT_FALSE(window.refreshEnabled); // a sweep goes on to its end
    EXPECT_EQ(window.state, "Searching the adapters' subnets: 1 device found");
    ASSERT_EQ(finder.Rows().size(), 1u);
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::Adapter), "eth0");

    // The sweeps are over: it listens, and a device powering on is heard, then heard again with
    // its host name, one row all along.
    search.Hand(PieceWith(HeardNow("02-00-00-00-00-01", std::nullopt, HeardBy::ArpProbe), true));
    window.DeliverNews(finder);
    EXPECT_TRUE(finder.Listening());
    EXPECT_TRUE(window.refreshEnabled);
    EXPECT_EQ(window.state, "Listening: 2 devices heard");
    search.Hand(
        PieceWith(HeardNow("02-00-00-00-00-01", std::nullopt, HeardBy::DhcpDiscover, "cam-7")));
    window.DeliverNews(finder);
    ASSERT_EQ(finder.Rows().size(), 2u);
    EXPECT_EQ(window.shownRows, 2u);
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::HostName), "cam-7");
    EXPECT_EQ(Cell(finder, 0, DeviceColumn::HeardBy), "DHCP discover");
    const auto pick = finder.Pick(0);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->address, Ip("192.0.2.4")); // .3 is heard, .1 and .2 are the ground's

    // Refresh stops the listening; a new search, sweeps first, follows once it has ended.
    finder.Refresh();
    EXPECT_FALSE(window.refreshEnabled);
    EXPECT_EQ(window.state, "Searching the adapters' subnets: 2 devices found");
    window.DeliverNews(finder); // the listening search's end
    EXPECT_TRUE(finder.Searching());
    EXPECT_FALSE(finder.Listening());
    EXPECT_EQ(finder.Rows().size(), 2u); // what was heard stays
    search.End();
    DeliverUntilEnded(finder);
    EXPECT_EQ(window.state, "2 devices");
    EXPECT_TRUE(window.refreshEnabled);
    EXPECT_EQ(search.calls, 2);
}

TEST_F(DeviceFinderTest, StoppedAsTheWindowClosesItKeepsWhatItHeard) {
    CDeviceFinder finder(window, search, makers);
    EXPECT_FALSE(finder.Stop()); // nothing under way
    DeviceSearchResult ground = ThreeDevices();
    ground.listening = true;
    StartStepwise(finder, ground);
    EXPECT_TRUE(finder.Stop());
    DeliverUntilEnded(finder); // the search ends only because the finder asks it to stop
    EXPECT_EQ(search.calls, 1);
    EXPECT_EQ(finder.Rows().size(), 3u);
    EXPECT_EQ(window.state, "3 devices; a note");
    EXPECT_FALSE(finder.Stop());

    // Opened again before a stopped sweep has ended: a new search follows its end.
    StartStepwise(finder, SearchOfEth0());
    EXPECT_FALSE(finder.Listening());
    EXPECT_TRUE(finder.Stop());
    finder.Refresh();
    window.DeliverNews(finder); // the stopped search's end
    EXPECT_TRUE(finder.Searching());
    search.End();
    DeliverUntilEnded(finder);
    EXPECT_EQ(search.calls, 3);
}

TEST_F(DeviceFinderTest, ASearchThatEndsWithAProblemKeepsWhatItHas) {
    CDeviceFinder finder(window, search, makers);
    DeviceSearchResult ground = ThreeDevices();
    ground.listening = true;
    StartStepwise(finder, ground);
    EXPECT_EQ(window.state, "Listening: 3 devices heard; a note");

    DeviceSearchResult died;
    died.problem = "the listen tool ended unexpectedly, with a signal";
    search.Hand(died);
    search.End();
    DeliverUntilEnded(finder);
    EXPECT_FALSE(finder.Listening());
    EXPECT_TRUE(window.refreshEnabled);
    EXPECT_EQ(finder.Rows().size(), 3u);
    EXPECT_EQ(window.state, "3 devices; the listen tool ended unexpectedly, with a signal; a note");

    // The next search starts afresh: the problem and the notes were the last search's.
    search.stepwise = false;
    search.result = SearchOfEth0();
    Search(finder);
    EXPECT_EQ(window.state, "3 devices");
}

TEST_F(DeviceFinderTest, AFloodWaitsForTheWindowAsOneBoundedPieceOfNews) {
    search.stepwise = true;
    CDeviceFinder finder(window, search, makers);
    finder.Refresh();
    search.Hand(SearchOfEth0());
    constexpr int kFlood = 5000; // more than a list holds, each from a MAC of its own
    for (int i = 0; i < kFlood; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02-00-00-00-%02x-%02x", i / 256, i % 256);
        search.Hand(PieceWith(HeardNow(mac, std::nullopt, HeardBy::ArpProbe), true));
    }
    search.End();
    search.WaitReturned();
    EXPECT_EQ(window.posts, 1); // told once; the rest waited with it
    DeliverUntilEnded(finder);
    EXPECT_EQ(finder.Rows().size(), DeviceList::kMostDevices);
    // The newest stayed: the last one heard is in the list.
    finder.SetFilter("02-00-00-00-13-87");
    EXPECT_EQ(finder.Rows().size(), 1u);
}

} // namespace
