#!/usr/bin/env bash
# Installs what is missing, checks the layering and that the toolkit-neutral sources compile
# with <windows.h>, builds, and runs every test: once in a normal build with warnings as
# errors, from which it also makes the Debian package in dist/ that the tests check, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; fuzzes the parsers of outside input for a
# few seconds each; then for Windows (i686 and x86_64, cross-built with MinGW-w64) under Wine.
# Tests that need root (network namespaces, file capabilities, installing the package in a
# throw-away copy of the system) run for real as root and skip, saying why, otherwise. A stage
# the machine cannot run (32-bit Windows programs on a kernel without 32-bit support, say) is
# skipped with a line saying why. Each stage's time is printed at the end, however the run
# ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

stage_names=()
stage_times=()
stage_start=$SECONDS
report_times() {
    local status=$? i
    # A stage that failed ends the run before it records its own time.
    if ((${#stage_times[@]} < ${#stage_names[@]})); then
        stage_times+=($((SECONDS - stage_start)))
    fi
    echo "== stage times"
    for i in "${!stage_names[@]}"; do
        printf '   %-16s %5d s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    exit "$status"
}
trap report_times EXIT
# stage <name> <command...>: runs the command, under set -e, and records how long it took.
stage() {
    stage_names+=("$1")
    stage_start=$SECONDS
    shift
    "$@"
    stage_times+=($((SECONDS - stage_start)))
}

layers() {
    echo "== layers and Windows names"
    scripts/check-layers.sh
    scripts/check-windows-syntax.sh
}

linux() {
    echo "== build and test: build-test, with the Debian package made from it"
    scripts/build.sh build-test -DQUILLON_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
    scripts/package.sh build-test
    ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300 -E '^DebianPackage\.'
}

package() {
    echo "== the Debian package: dist/, made from build-test"
    ctest --test-dir build-test --output-on-failure --timeout 600 -R '^DebianPackage\.'
}

sanitizers() {
    echo "== build and test under ASan and UBSan: build-sanitize"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    BUILD_TYPE=Debug scripts/build.sh build-sanitize -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=ON \
        -DQUILLON_BUILD_BENCHMARKS=OFF
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600
}

stage layers layers
stage Linux linux
stage package package
stage sanitizers sanitizers
# Every parser of outside input, fuzzed for a few seconds from its seeds and past failures.
stage fuzzing scripts/fuzz.sh 5
# Both Windows architectures, cross-built, their tests under Wine; the lab tests take the
# simulated device and the Linux tools from build-test.
stage "Windows i686" scripts/test-windows.sh build-test i686
stage "Windows x86_64" scripts/test-windows.sh build-test x86_64
