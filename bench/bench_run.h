#pragma once

// What every benchmark program shares: the smoke mode the tests run, and an exit status that
// tells a benchmark that ran from one that could not.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>
#include <vector>

// True when QUILLON_BENCH_SMOKE is set (and not "0"): each benchmark runs once, only to show
// that it still works; its numbers mean nothing then.
inline bool BenchSmoke() {
    const char* value = std::getenv("QUILLON_BENCH_SMOKE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// The repetitions of a benchmark: `full` when measuring, one in the smoke mode.
inline int BenchRepetitions(int full) {
    return BenchSmoke() ? 1 : full;
}

// The exit status of a program that cannot run here (not root, say): the tests' "skipped".
inline constexpr int kBenchCannotRun = 77;

// Runs the benchmarks the command line chose, showing them as the console reporter does.
// Returns 1 when one of them ended with an error (a benchmark reports its failures that way
// and the library itself still exits 0), 0 otherwise.
inline int RunBenchmarks() {
    class ErrorCounter final : public benchmark::ConsoleReporter {
    public:
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                errors += run.error_occurred ? 1 : 0;
            }
            ConsoleReporter::ReportRuns(runs);
        }
        int errors = 0;
    };
    ErrorCounter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors > 0 ? 1 : 0;
}
