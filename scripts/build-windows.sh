#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and packs them:
#
#   scripts/build-windows.sh [i686] [x86_64]      (default: both)
#
# For each architecture, dist/windows/<arch>/ gets quillon.exe (the window), quillon-cli.exe
# (the command line), quillon.html (the help page F1 opens), README.txt and LICENSE.txt;
# dist/windows/quillon-<version>-windows-<arch>.zip the same files, and
# dist/windows/quillon-<version>-windows-<arch>.msi the installer (scripts/make-msi.sh). The
# programs carry their C and C++ runtimes inside: they need nothing but Windows' own DLLs.
# i686 is the 32-bit build that runs on every Windows; x86_64 is the 64-bit one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

architectures=("$@")
((${#architectures[@]})) || architectures=(i686 x86_64)
version=$(sed -n 's/^project(Quillon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

for arch in "${architectures[@]}"; do
    case $arch in
    i686 | x86_64) ;;
    *) echo "build-windows: unknown architecture $arch (i686 or x86_64)" >&2; exit 2 ;;
    esac
    build=build-windows-$arch
    echo "== $arch: $build"
    # Optimised for size: a small utility that mostly waits for the network.
    BUILD_TYPE=${BUILD_TYPE:-MinSizeRel} scripts/build.sh "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-$arch.cmake" \
        -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_WERROR=ON

    out=dist/windows/$arch
    zip=dist/windows/quillon-$version-windows-$arch.zip
    msi=dist/windows/quillon-$version-windows-$arch.msi
    rm -rf "$out" "$zip" "$msi"
    mkdir -p "$out"
    cp "$build/bin/quillon.exe" "$build/bin/quillon-cli.exe" "$build/bin/quillon.html" "$out/"
    "$arch-w64-mingw32-strip" "$out/quillon.exe" "$out/quillon-cli.exe"
    scripts/make-msi.sh "$arch" "$out" "$msi" # also adds README.txt and LICENSE.txt
    zip -q -j "$zip" "$out"/*
    echo "build-windows: $out/, $zip and $msi"
done
