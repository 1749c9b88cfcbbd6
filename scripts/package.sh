#!/usr/bin/env bash
# Builds the Debian package dist/quillon_<version>_<arch>.deb with CPack:
#   scripts/package.sh [build dir]
# The build directory (default build-package, a Release build without tests) is configured
# for the prefix /usr, which the programs search for their tools; an existing build directory
# is reused with that prefix. Then: sudo apt install ./dist/quillon_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}

if [[ -f "$dir/CMakeCache.txt" ]]; then
    if grep -q '^QUILLON_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt"; then
        echo "package: $dir is a sanitised build; package a normal one" >&2
        exit 2
    fi
    scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DQUILLON_INSTALL_PRIVILEGES=OFF
else
    BUILD_TYPE=${BUILD_TYPE:-Release} scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr \
        -DQUILLON_INSTALL_PRIVILEGES=OFF -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCHMARKS=OFF
fi

rm -rf "$dir/cpack"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/cpack" >"$dir/cpack.log" 2>&1 || {
    cat "$dir/cpack.log" >&2
    exit 1
}
mkdir -p dist
for deb in "$dir"/cpack/quillon_*.deb; do
    mv -f "$deb" dist/
    echo "dist/$(basename "$deb")"
done
