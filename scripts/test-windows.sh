#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests for both architectures and runs the tests
# under Wine: scripts/test-windows.sh [Linux build dir]
#
# Each architecture gets its build tree (build-test-windows-<arch>) with a private Wine prefix,
# booted once before ctest and stopped afterwards (scripts/wine-prefix.sh). The tests that run
# quillon.exe and quillon-cli.exe in labs against the simulated device take quillon-devsim and
# the Linux arp and route tools from the given Linux build (default build-test); without it
# they are skipped. A machine without Wine's 32-bit half (wine32:i386) builds i686 and says
# that its tests were skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build-test}
jobs=$(nproc)
linux_option=()
if [[ -x $linux_build/bin/quillon-devsim ]]; then
    linux_option=(-DQUILLON_LINUX_BUILD_DIR="$(cd "$linux_build" && pwd)")
fi

skipped=()
for arch in i686 x86_64; do
    build=build-test-windows-$arch
    echo "== build and test for Windows $arch under Wine: $build"
    # Built as scripts/build-windows.sh builds what ships.
    BUILD_TYPE=MinSizeRel scripts/build.sh "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-$arch.cmake" \
        -DQUILLON_WERROR=ON -DQUILLON_BUILD_BENCHMARKS=OFF "${linux_option[@]}"
    if ! scripts/wine-prefix.sh runnable "$build"; then
        echo "== SKIPPED: the Windows $arch tests: this machine's Wine cannot run $arch programs" \
             "(wine32:i386 missing); the programs were built, not tested"
        skipped+=("$arch")
        continue
    fi
    # The prefix's server stops however ctest ends.
    trap 'scripts/wine-prefix.sh stop "$build"' EXIT
    scripts/wine-prefix.sh start "$build"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
    scripts/wine-prefix.sh stop "$build"
    trap - EXIT
done
if ((${#skipped[@]})); then
    echo "== Windows tests SKIPPED for: ${skipped[*]} (built only)"
fi
