#!/usr/bin/env bash
# Installs what is missing, checks the layering and that the toolkit-neutral sources compile
# with <windows.h>, builds, and runs every test: once in a normal build with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer, and for Windows (i686
# and x86_64, cross-built with MinGW-w64) under Wine. Tests that need network namespaces run
# for real as root and skip, saying why, otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== layers and Windows names"
scripts/check-layers.sh
scripts/check-windows-syntax.sh

echo "== build and test: build-test"
scripts/build.sh build-test -DQUILLON_WERROR=ON
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300

echo "== build and test under ASan and UBSan: build-sanitize"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
BUILD_TYPE=Debug scripts/build.sh build-sanitize -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=ON \
    -DQUILLON_BUILD_BENCHMARKS=OFF
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600

# Both Windows architectures, cross-built, their tests under Wine; the lab tests take the
# simulated device and the Linux tools from build-test.
scripts/test-windows.sh build-test
