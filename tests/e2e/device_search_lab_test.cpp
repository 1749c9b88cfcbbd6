// The device window's searches, in network namespaces this test makes. Through the listen
// tool: it listens on across the tool's runs until stopped, and a tool that dies or stops
// answering is said in one line while what was heard stays. Through UDP port 67 (Windows'
// way, tried here with the same sockets): it sweeps, then hears a device without an address by
// its DHCP DISCOVER; a port another program holds is said plainly, and the sweep still runs.
#include "assign/real_system_services.h"
#include "net/dhcp_port_listener.h"
#include "support/netns.h"
#include "support/temp_dir.h"
#include "ui/device_finder.h"
#include "ui/dhcp_port_search.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The first device of the pieces of which `is` holds true.
template <typename Is>
std::optional<HeardDevice> FirstHeard(const std::vector<DeviceSearchResult>& pieces, Is is) {
    for (const DeviceSearchResult& piece : pieces) {
        for (const HeardDevice& device : piece.devices) {
            if (is(device)) {
                return device;
            }
        }
    }
    return std::nullopt;
}

bool HeardAt(const std::vector<DeviceSearchResult>& pieces, const std::string& address) {
    return FirstHeard(
               pieces,
               [&](const HeardDevice& d) { return d.address && FormatIpv4(*d.address) == address; })
        .has_value();
}

bool Listening(const std::vector<DeviceSearchResult>& pieces) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const DeviceSearchResult& piece) { return piece.listening; });
}

bool Noted(const std::vector<DeviceSearchResult>& pieces, const std::string& note) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const DeviceSearchResult& piece) {
        return std::find(piece.notes.begin(), piece.notes.end(), note) != piece.notes.end();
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
        m_localIf = m_local->IfName("sl");
        const std::string& localIf = m_localIf;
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
        StartSearch(std::make_unique<ListenSearch>(m_services, toolPath, runSeconds));
    }
    void StartSearch(std::unique_ptr<DeviceSearch> search) {
        m_search = std::move(search);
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
    std::string m_localIf;
    std::string m_peerIf;
    TempDir m_dir;
    RealSystemServices m_services;
    CollectedReports m_reports;
    std::unique_ptr<DeviceSearch> m_search;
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

// The search Windows makes, in the same lab: the peer holds an address (found by the sweep);
// a simulated device on the peer's wire asks for one by DHCP, naming itself.
class DhcpPortSearchLab : public ListenSearchLab {
protected:
    void SetUp() override {
        ListenSearchLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_peer->Ip("addr add " + std::string(kPeer) + "/24 dev " + m_peerIf));
    }

    void TearDown() override {
        ListenSearchLab::TearDown();
        if (!m_devicePid.empty()) {
            RunShell("kill " + m_devicePid + " 2>/dev/null");
        }
        if (m_holder >= 0) {
            close(m_holder);
        }
    }

    // Starts the simulated device on the peer's wire, asking for an address by DHCP again and
    // again (the first DISCOVER may come before the search listens).
    void StartDevice() {
        const std::string pidFile = (m_dir.Path() / "device.pid").string();
        ASSERT_EQ(m_peer->Exec(std::string("'" QUILLON_DEVSIM_PATH "' --mac 02:51:00:00:00:31 "
                                           "--dhcp --host-name cam-7 --step 50 ") +
                               m_peerIf + " >/dev/null 2>&1 & echo $! > '" + pidFile + "'"),
                  0);
        std::ifstream file(pidFile);
        std::getline(file, m_devicePid);
        ASSERT_FALSE(m_devicePid.empty());
    }

    // Another program's socket on UDP port 67 of `address` in the computer's namespace.
    void HoldPort67(const char* address) {
        ASSERT_TRUE(m_local->RunInside([&] {
            m_holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(67);
            inet_pton(AF_INET, address, &local.sin_addr);
            ASSERT_EQ(bind(m_holder, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        }));
    }

    std::string m_devicePid;
    int m_holder = -1;
};

TEST_F(DhcpPortSearchLab, SweepsThenHearsADeviceWithoutAnAddress) {
    StartSearch(std::make_unique<DhcpPortSearch>(m_services));
    ASSERT_TRUE(m_reports.WaitFor([](const auto& pieces) { return Listening(pieces); },
                                  std::chrono::seconds(30)));
    std::vector<DeviceSearchResult> pieces = m_reports.Pieces();
    EXPECT_TRUE(HeardAt(pieces, kPeer)) << "the sweep did not find the peer";
    EXPECT_TRUE(Noted(pieces, kArpProbesUnheardNote));
    EXPECT_FALSE(Noted(pieces, kSweepMissesUnaddressedNote)) << "the listening hears those";
    // No suggestion may take the computer's address or the peer's; those the sweep asked for
    // in vain answered nothing, and stay free to suggest.
    std::vector<Ipv4> taken;
    for (const DeviceSearchResult& piece : pieces) {
        taken.insert(taken.end(), piece.taken.begin(), piece.taken.end());
    }
    const auto isTaken = [&](const char* address) {
        return std::find(taken.begin(), taken.end(), *ParseIpv4(address)) != taken.end();
    };
    EXPECT_TRUE(isTaken(kLocal));
    EXPECT_TRUE(isTaken(kPeer));
    EXPECT_FALSE(isTaken("10.201.1.3"));

    StartDevice();
    const auto isDevice = [](const HeardDevice& d) { return d.mac[5] == 0x31; };
    ASSERT_TRUE(m_reports.WaitFor(
        [&](const auto& heard) { return FirstHeard(heard, isDevice).has_value(); },
        std::chrono::seconds(30)));
    const HeardDevice device = *FirstHeard(m_reports.Pieces(), isDevice);
    EXPECT_FALSE(device.address);
    EXPECT_EQ(device.how, HeardBy::DhcpDiscover);
    EXPECT_EQ(device.hostName, "cam-7");
    std::string index;
    m_local->ExecCapture("cat /sys/class/net/" + m_localIf + "/ifindex", index);
    EXPECT_EQ(std::to_string(device.adapterIndex) + "\n", index);
    EXPECT_FALSE(m_ended) << "the search ended before it was stopped";
    StopSearch();
    EXPECT_EQ(Problems(m_reports.Pieces()), "");
    // Stopped, it has let the port go: the next search (Refresh) takes it again.
    ASSERT_TRUE(m_local->RunInside([] { EXPECT_EQ(DhcpPortListener().Open(), ""); }));
}

// A server of this computer holding the port, on every address or on the adapter's: the search
// says so in the one line, sweeps all the same and ends without listening.
class HeldDhcpPort : public DhcpPortSearchLab, public testing::WithParamInterface<const char*> {};

TEST_P(HeldDhcpPort, IsSaidAndTheSweepStillRuns) {
    HoldPort67(GetParam());
    StartSearch(std::make_unique<DhcpPortSearch>(m_services));
    // It ends by itself: there is nothing to listen on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_ended && std::chrono::steady_clock::now() < deadline) {
        m_reports.WaitFor([](const auto&) { return false; }, std::chrono::seconds(1));
    }
    ASSERT_TRUE(m_ended);
    const std::vector<DeviceSearchResult> pieces = m_reports.Pieces();
    EXPECT_TRUE(Noted(pieces, DhcpPortHeldProblem()));
    EXPECT_FALSE(Noted(pieces, kArpProbesUnheardNote));
    EXPECT_TRUE(Noted(pieces, kSweepMissesUnaddressedNote));
    EXPECT_TRUE(HeardAt(pieces, kPeer));
    EXPECT_FALSE(Listening(pieces));
    EXPECT_EQ(Problems(pieces), "");
}

INSTANTIATE_TEST_SUITE_P(Addresses, HeldDhcpPort, testing::Values("0.0.0.0", kLocal),
                         [](const testing::TestParamInfo<const char*>& tested) {
                             return std::string(tested.index == 0 ? "EveryAddress" : "TheAdapters");
                         });

} // namespace
