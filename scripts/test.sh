#!/usr/bin/env bash
# Installs what is missing, checks the layering and that the toolkit-neutral sources compile
# with <windows.h>, builds, and runs every test: once in a normal build with warnings as
# errors, from which it also makes the Debian package in dist/ that the tests check, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and for Windows (i686 and x86_64,
# cross-built with MinGW-w64) under Wine. Tests that need root (network namespaces, file
# capabilities, installing the package in a throw-away copy of the system) run for real as
# root and skip, saying why, otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== layers and Windows names"
scripts/check-layers.sh
scripts/check-windows-syntax.sh

echo "== build and test: build-test, with the Debian package made from it"
scripts/build.sh build-test -DQUILLON_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
scripts/package.sh build-test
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
