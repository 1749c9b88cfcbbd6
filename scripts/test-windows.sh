#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests and runs the tests under Wine:
#   scripts/test-windows.sh [Linux build dir] [i686|x86_64...]   (default: both architectures)
#
# Each architecture gets its build tree (build-test-windows-<arch>) with a private Wine prefix,
# booted once before ctest and stopped afterwards (scripts/wine-prefix.sh). The tests that run
# quillon.exe and quillon-cli.exe in labs against the simulated device take quillon-devsim and
# the Linux arp and route tools from the given Linux build (default build-test); without it
# they are skipped. A machine that cannot run an architecture's programs (no wine32:i386, or a
# kernel that runs no 32-bit programs) builds it and says why its tests were skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build-test}
shift || true
architectures=("$@")
((${#architectures[@]})) || architectures=(i686 x86_64)
jobs=$(nproc)
linux_option=()
if [[ -x $linux_build/bin/quillon-devsim ]]; then
    linux_option=(-DQUILLON_LINUX_BUILD_DIR="$(cd "$linux_build" && pwd)")
fi

for arch in "${architectures[@]}"; do
    build=build-test-windows-$arch
    echo "== build and test for Windows $arch under Wine: $build"
    # Built as scripts/build-windows.sh builds what ships.
    BUILD_TYPE=MinSizeRel scripts/build.sh "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-$arch.cmake" \
        -DQUILLON_WERROR=ON -DQUILLON_BUILD_BENCHMARKS=OFF "${linux_option[@]}"
    if ! why=$(scripts/wine-prefix.sh runnable "$build"); then
        echo "== SKIPPED: the Windows $arch tests: $why; the programs were built, not tested"
        continue
    fi
    # The prefix's server stops however ctest ends.
    trap 'scripts/wine-prefix.sh stop "$build"' EXIT
    scripts/wine-prefix.sh start "$build"
    # Second boots of tests' private prefixes and second starts of test programs, this run's.
    rm -f "$build/private-prefix.log" "$build/wine-run.log"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
    for log in private-prefix wine-run; do
        if [[ -s $build/$log.log ]]; then
            echo "== Wine started again ($log.log):"
            cat "$build/$log.log"
        fi
    done
    scripts/wine-prefix.sh stop "$build"
    trap - EXIT
done
