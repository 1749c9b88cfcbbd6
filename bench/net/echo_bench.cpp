// Echo series over a veth pair between two network namespaces that the benchmark makes and
// removes itself. Needs root; run it as `build/bench/net_bench`.
#include "bench_run.h"
#include "net/echo_probe.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kPeerAddress = "198.51.100.2";

int Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Two namespaces joined by a veth pair; the calling thread moves into the local one.
class EchoLink final {
public:
    EchoLink()
        : m_local("qbench-local-" + std::to_string(getpid())),
          m_peer("qbench-peer-" + std::to_string(getpid())) {
        const std::string localIf = "qbl" + std::to_string(getpid() % 100000);
        const std::string peerIf = "qbp" + std::to_string(getpid() % 100000);
        m_ok = Run("ip netns add " + m_local) == 0 && Run("ip netns add " + m_peer) == 0 &&
               Run("ip -n " + m_local + " link add " + localIf + " type veth peer name " + peerIf +
                   " netns " + m_peer) == 0 &&
               Run("ip -n " + m_local + " addr add 198.51.100.1/24 dev " + localIf) == 0 &&
               Run("ip -n " + m_peer + " addr add " + kPeerAddress + "/24 dev " + peerIf) == 0 &&
               Run("ip -n " + m_local + " link set " + localIf + " up") == 0 &&
               Run("ip -n " + m_peer + " link set " + peerIf + " up") == 0 && EnterLocal();
    }
    ~EchoLink() {
        Run("ip netns del " + m_local);
        Run("ip netns del " + m_peer);
    }
    EchoLink(const EchoLink&) = delete;
    EchoLink& operator=(const EchoLink&) = delete;

    bool Ok() const { return m_ok; }

    // Lets the local side use ICMP datagram sockets, or only raw ones.
    bool AllowDatagramSockets(bool allow) const {
        const char* range = allow ? "0 2147483647" : "1 0";
        return Run("ip netns exec " + m_local + " sysctl -qw net.ipv4.ping_group_range=\"" + range +
                   "\"") == 0;
    }

private:
    bool EnterLocal() const {
        const int fd = open(("/run/netns/" + m_local).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool entered = setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        return entered;
    }

    std::string m_local;
    std::string m_peer;
    bool m_ok = false;
};

EchoLink* g_link = nullptr;

// The assignment's probe: a series of three echoes, all answered. Argument 1: datagram socket.
void ThreeAnsweredEchoes(benchmark::State& state) {
    if (!g_link->AllowDatagramSockets(state.range(0) == 1)) {
        state.SkipWithError("could not set net.ipv4.ping_group_range");
        return;
    }
    for (auto _ : state) {
        if (PingHost(kPeerAddress, 3) != ProbeResult::Answered) {
            state.SkipWithError("the peer did not answer");
            return;
        }
    }
}

BENCHMARK(ThreeAnsweredEchoes)
    ->ArgName("datagram")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(BenchRepetitions(10))
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (geteuid() != 0) {
        std::fprintf(stderr, "net_bench: needs root to make network namespaces\n");
        return kBenchCannotRun;
    }
    EchoLink link;
    if (!link.Ok()) {
        std::fprintf(stderr, "net_bench: could not set up the veth pair\n");
        return 1;
    }
    g_link = &link;
    return RunBenchmarks();
}
