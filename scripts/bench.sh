#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs every one of them: scripts/bench.sh
# [benchmark options...]. Benchmarks that change network settings do it inside namespaces of
# their own and need root; they report an error and are skipped otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_TYPE=Release scripts/build.sh build-bench -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_GUI=OFF
for benchmark in build-bench/bench/*; do
    if [[ -f $benchmark && -x $benchmark ]]; then
        echo "== $(basename "$benchmark")"
        "$benchmark" "$@"
    fi
done
