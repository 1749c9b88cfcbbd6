// Time of one tool run as the assignment makes it: `arp -s` then `arp -d` through the runner,
// changing the ARP table of a namespace made for the benchmark.
#include "bench_run.h"
#include "support/netns.h"
#include "tools/tool_runner.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

// CPU time the reaped children have used so far, in seconds: what a tool run costs the
// machine, whatever else competes for it.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ArpSetThenDelete(benchmark::State& state) {
    const std::string unavailable = NetnsUnavailableReason();
    if (!unavailable.empty()) {
        state.SkipWithError(unavailable.c_str());
        return;
    }
    TestNetns ns("bench");
    const std::string a = ns.IfName("ba");
    const std::string b = ns.IfName("bb");
    if (!ns.Ok() || !ns.Ip("link add " + a + " type veth peer name " + b) ||
        !ns.Ip("addr add 10.77.0.1/24 dev " + a) || !ns.Ip("link set " + a + " up")) {
        state.SkipWithError("could not set up the namespace");
        return;
    }

    ToolRunner runner;
    runner.m_toolPath = QUILLON_BENCH_ARP_TOOL;
    std::string failure;
    const double cpuBefore = ChildrenCpuSeconds();
    const bool entered = ns.RunInside([&] {
        for (auto _ : state) {
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"-s", "10.77.0.50", "00-11-22-33-44-55", "10.77.0.1"},
                  std::vector<std::string>{"-d", "10.77.0.50"}}) {
                runner.m_toolArgs = args;
                // The tools say nothing when they succeed.
                if (runner.Run() != 0 || !runner.m_toolOutput.empty()) {
                    failure = "arp " + args.front() + ": " + runner.m_toolOutput;
                    state.SkipWithError(failure.c_str());
                    return;
                }
            }
        }
    });
    if (!entered) {
        state.SkipWithError("could not enter the namespace");
        return;
    }
    // Two tool runs per iteration.
    const double runs = static_cast<double>(state.iterations() * 2);
    state.counters["per_tool_run"] =
        benchmark::Counter(runs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["tool_cpu_per_run"] = (ChildrenCpuSeconds() - cpuBefore) / runs;
}

// The floor under any tool run on this machine: starting a program that does nothing.
void StartTrue(benchmark::State& state) {
    ToolRunner runner;
    runner.m_toolPath = "/bin/true";
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        if (runner.Run() != 0) {
            state.SkipWithError("could not run /bin/true");
            return;
        }
    }
    state.counters["tool_cpu_per_run"] =
        (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
}

BENCHMARK(StartTrue)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(BenchRepetitions(5))
    ->ReportAggregatesOnly(true);

BENCHMARK(ArpSetThenDelete)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(BenchRepetitions(5))
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (const std::string unavailable = NetnsUnavailableReason(); !unavailable.empty()) {
        std::fprintf(stderr, "tools_bench: %s\n", unavailable.c_str());
        return kBenchCannotRun;
    }
    return RunBenchmarks();
}
