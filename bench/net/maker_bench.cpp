// Reading the makers' registry that ieee-data installs, as the first lookup does (the target is
// 100 ms), and a lookup once it is read. Run it as `build/bench/maker_bench`.
#include "bench_run.h"
#include "net/maker_registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

const char* const kRegistryFolder = "/usr/share/ieee-data";

void ReadTheRegistry(benchmark::State& state) {
    std::size_t blocks = 0;
    for (auto _ : state) {
        const MakerRegistry registry = ReadMakerRegistry(kRegistryFolder);
        blocks = registry.Size();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(ReadTheRegistry)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(BenchRepetitions(5))
    ->ReportAggregatesOnly(true);

void LookUpAMaker(benchmark::State& state) {
    const MakerRegistry& registry = InstalledMakerRegistry();
    MacAddress mac{0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x01};
    for (auto _ : state) {
        ++mac[5];
        benchmark::DoNotOptimize(registry.Lookup(mac));
    }
}
BENCHMARK(LookUpAMaker);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::filesystem::exists(std::filesystem::path(kRegistryFolder) / "oui.csv")) {
        std::fprintf(stderr, "maker_bench: the ieee-data package is not installed\n");
        return kBenchCannotRun;
    }
    return RunBenchmarks();
}
