// The device window's search through the listen tool, in network namespaces this test makes:
// it listens on across the tool's runs until stopped, and a tool that dies or stops answering
// is said in one line while what was heard stays.
#include "assign/real_system_services.h"
#include "support/netns.h"
#include "support/temp_dir.h"
#include "ui/device_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kLocal = "10.201.1.1";
constexpr const char* kPeer = "10.201.1.2";

// Every piece a search reports, for the test to wait on.
class CollectedReports final : public DeviceSearchReport {
public:
    void Report(DeviceSearchResult piece) override {
        const std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
        m_came.notify_all();
    }

    // Waits at most `most` until `holds` is true of the pieces so far.
    template <typename Holds> bool WaitFor(Holds holds, std::chrono::seconds most) {
        std::unique_lock lock(m_mutex);
        return m_came.wait_for(lock, most, [&] { return holds(m_pieces); });
    }

    std::vector<DeviceSearchResult> Pieces() {
        const std::lock_guard lock(m_mutex);
        return m_pieces;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_came;
    std::vector<DeviceSearchResult> m_pieces;
};

bool HeardAt(const std::vector<DeviceSearchResult>& pieces, const std::string& address) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const DeviceSearchResult& piece) {
        return std::any_of(piece.devices.begin(), piece.devices.end(), [&](const HeardDevice& d) {
            return d.address && FormatIpv4(*d.address) == address;
        });
    });
}

std::string Problems(const std::vector<DeviceSearchResult>& pieces) {
    std::string problems;
    for (const DeviceSearchResult& piece : pieces) {
        problems += piece.problem.empty() ? "" : piece.problem + "\n";
    }
    return problems;
}

// A computer's namespace with one adapter at 10.201.1.1/24 whose wire leads to a peer's
// namespace, and a search of the computer's links running inside it on a thread of its own.
class ListenSearchLab : public testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        m_local = std::make_unique<TestNetns>("search-l");
        m_peer = std::make_unique<TestNetns>("search-p");
        ASSERT_TRUE(m_local->Ok() && m_peer->Ok());
        const std::string localIf = m_local->IfName("sl");
        m_peerIf = m_local->IfName("sp");
        ASSERT_TRUE(m_local->Ip("link add " + localIf + " type veth peer name " + m_peerIf +
                                " netns " + m_peer->Name()));
        ASSERT_TRUE(m_local->Ip("addr add " + std::string(kLocal) + "/24 dev " + localIf));
        ASSERT_TRUE(m_local->Ip("link set " + localIf + " up"));
        ASSERT_TRUE(m_peer->Ip("link set " + m_peerIf + " up"));
    }

    void TearDown() override { StopSearch(); }

    // A program at `name` in the test's directory: a shell script of `body`.
    std::string Script(const std::string& name, const std::string& body) {
        m_dir.AddFile(name, "#!/bin/sh\n" + body, true);
        return (m_dir.Path() / name).string();
    }

    void StartSearch(const std::string& toolPath, std::uint32_t runSeconds) {
        m_search = std::make_unique<ListenSearch>(m_services, toolPath, runSeconds);
        m_runner = std::thread([this] {
            m_local->RunInside(
                [this] { m_search->Search(m_reports, [this] { return m_stop.load(); }); });
            m_ended = true;
        });
    }

    void StopSearch() {
        m_stop = true;
        if (m_runner.joinable()) {
            m_runner.join();
        }
    }

    std::unique_ptr<TestNetns> m_local;
    std::unique_ptr<TestNetns> m_peer;
    std::string m_peerIf;
    TempDir m_dir;
    RealSystemServices m_services;
    CollectedReports m_reports;
    std::unique_ptr<ListenSearch> m_search;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::thread m_runner;
};

// A run ends at its time and the next one listens on without a sweep: a host that comes to the
// wire after the first run ended is heard by the second, until the search is stopped.
TEST_F(ListenSearchLab, ListensOnAcrossTheToolsRunsUntilStopped) {
    const std::string starts = (m_dir.Path() / "starts").string();
    const std::string tool = Script(
        "listen", "echo \"$*\" >> '" + starts + "'\nexec '" QUILLON_LISTEN_TOOL_PATH "' \"$@\"\n");
    StartSearch(tool, 2);
    ASSERT_TRUE(m_reports.WaitFor(
        [](const std::vector<DeviceSearchResult>& pieces) {
            return std::any_of(pieces.begin(), pieces.end(),
                               [](const DeviceSearchResult& piece) { return piece.listening; });
        },
        std::chrono::seconds(20)));

    // The second run, which does not sweep again.
    const auto runs = [&] {
        std::ifstream file(starts);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runs().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        m_reports.WaitFor([](const auto&) { return false; }, std::chrono::seconds(1));
    }
    const std::vector<std::string> started = runs();
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0].find("--no-sweep"), std::string::npos) << started[0];
    EXPECT_NE(started[1].find("--no-sweep"), std::string::npos) << started[1];

    // The peer takes an address and asks the computer for its MAC: heard by the second run
    // (asked again until then, as the run may still be opening its sockets).
    ASSERT_TRUE(m_peer->Ip("addr add " + std::string(kPeer) + "/24 dev " + m_peerIf));
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10)) {
        m_peer->Exec("ip neigh flush all; ping -c 1 -W 1 " + std::string(kLocal) +
                     " >/dev/null 2>&1");
        heard = m_reports.WaitFor(
            [](const std::vector<DeviceSearchResult>& pieces) { return HeardAt(pieces, kPeer); },
            std::chrono::seconds(1));
    }
    EXPECT_TRUE(heard);
    EXPECT_FALSE(m_ended);
    StopSearch();
    EXPECT_EQ(Problems(m_reports.Pieces()), "");
}

// A tool that said it had swept, then died or fell silent past its time: the search says so in
// one line and ends, without sweeping through the system instead.
struct BrokenToolCase {
    const char* name;
    const char* afterSweep; // what the tool does once it has said its sweep is over
    const char* problem;
};

void PrintTo(const BrokenToolCase& broken, std::ostream* out) {
    *out << broken.name;
}

class BrokenListenTool : public ListenSearchLab,
                         public testing::WithParamInterface<BrokenToolCase> {};

TEST_P(BrokenListenTool, IsSaidInOneLine) {
    // The last argument is the interface; its index is the one the lines name.
    const std::string tool =
        Script("listen", std::string("for name; do :; done\n"
                                     "index=$(ip -o link show dev \"$name\" | cut -d: -f1)\n"
                                     "echo 'quillon-listen 1'\n"
                                     "echo \"swept $index 253\"\n") +
                             GetParam().afterSweep);
    StartSearch(tool, 1);
    ASSERT_TRUE(m_reports.WaitFor(
        [](const std::vector<DeviceSearchResult>& pieces) { return !Problems(pieces).empty(); },
        std::chrono::seconds(30)));
    StopSearch();
    const std::vector<DeviceSearchResult> pieces = m_reports.Pieces();
    EXPECT_EQ(Problems(pieces), std::string(GetParam().problem) + "\n");
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(),
                            [](const DeviceSearchResult& piece) { return piece.listening; }));
    for (const DeviceSearchResult& piece : pieces) {
        EXPECT_TRUE(piece.notes.empty()) << piece.notes.front(); // no sweep of its own instead
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenListenTool,
    testing::Values(BrokenToolCase{"Dies", "exit 3\n",
                                   "the listen tool ended unexpectedly, with status 3"},
                    // Deaf to SIGTERM: killed once past its time.
                    BrokenToolCase{"StopsAnswering", "trap '' TERM\nexec sleep 1000\n",
                                   "the listen tool stopped answering"}),
    [](const testing::TestParamInfo<BrokenToolCase>& tested) { return tested.param.name; });

} // namespace
