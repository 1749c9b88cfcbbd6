#!/usr/bin/env bash
# Runs the batch, journal and end-to-end suites again and again while two busy loops load the
# machine, to bring out tests that depend on timing or on which thread runs first:
#
#   scripts/stress-tests.sh [build dir (default build-test)] [repetitions (default 20)]
#
# The build directory is configured as scripts/test.sh configures build-test; the suites'
# programs are built first. The end-to-end tests need root (network namespaces) and skip,
# saying so, otherwise. Too slow for the test command (a repetition takes minutes): a script to
# run after changing tests or the code they wait on. Ends with status 1 when any repetition had
# a failure, naming each failed test with its repetition; their output is kept in the
# directory it names.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-test}
repetitions=${2:-20}
[[ $repetitions =~ ^[1-9][0-9]*$ ]] || {
    echo "usage: stress-tests.sh [build dir] [repetitions]" >&2
    exit 2
}
[[ -f $build/CMakeCache.txt ]] || {
    echo "stress-tests: $build is not a configured build directory (scripts/build.sh)" >&2
    exit 2
}
# The batch (runner, list, report, the command line's batch), the journal (its records, files
# and the undoing of interrupted runs) and every end-to-end test.
readonly suites='Batch|RunJournal|RunRecord|InterruptedRun|EndToEnd'

targets=(cli_tests assign_tests e2e_tests)
# The window's end-to-end tests, where the window is built.
grep -q '^QUILLON_BUILD_GUI:BOOL=ON$' "$build/CMakeCache.txt" && targets+=(window_in_lab_test)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
((EUID == 0)) || echo "stress-tests: not root: the end-to-end tests will skip" >&2

logs=$(mktemp -d /tmp/quillon-stress.XXXXXX)
loads=()
stop_loads() {
    local pid
    for pid in "${loads[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_loads EXIT
for _ in 1 2; do
    (while :; do :; done) &
    loads+=($!)
done

failures=()
for ((run = 1; run <= repetitions; run++)); do
    log=$logs/run-$run.log
    if ctest --test-dir "$build" -R "$suites" -j "$(nproc)" --timeout 600 --output-on-failure \
        >"$log" 2>&1; then
        echo "== repetition $run of $repetitions: $(grep -Eo '[0-9]+% tests passed.*' "$log" || echo passed)"
        rm -f "$log"
    else
        echo "== repetition $run of $repetitions: FAILED"
        # ctest's closing list: "<number> - <test> (<why>)".
        named=0
        while read -r failed; do
            failures+=("repetition $run: $failed")
            named=1
        done < <(sed -n '/tests FAILED:/,$s/^[[:space:]]*[0-9]\+ - \(.*\)$/\1/p' "$log")
        ((named)) || failures+=("repetition $run: ctest failed (see run-$run.log)")
    fi
done

if ((${#failures[@]} > 0)); then
    printf 'stress-tests: %s\n' "${failures[@]}" >&2
    echo "stress-tests: the output of the failed repetitions is in $logs" >&2
    exit 1
fi
rmdir "$logs"
echo "stress-tests: $repetitions repetitions under load, no failure"
