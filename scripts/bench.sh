#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs every one of them:
#
#   scripts/bench.sh [benchmark options...]
#   scripts/bench.sh --write-table [benchmark options...]   the same, and the results into
#                                                          docs/speed.md
#   scripts/bench.sh --smoke [benchmark options...]         each benchmark once, as the tests
#                                                          run them
#
# Benchmarks that change network settings do it inside namespaces of their own and need root;
# they report an error and are skipped otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-options.sh
if ((smoke)); then
    export QUILLON_BENCH_SMOKE=1
elif ((write_table)) && [[ ${QUILLON_BENCH_SMOKE:-0} != 0 ]]; then
    echo "bench.sh: QUILLON_BENCH_SMOKE measures nothing worth a table" >&2
    exit 2
fi
scripts/install-deps.sh
BUILD_TYPE=Release scripts/build.sh build-bench -DQUILLON_BUILD_TESTS=OFF
work=$(mktemp -d /tmp/quillon-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
for benchmark in build-bench/bench/*; do
    if [[ -f $benchmark && -x $benchmark ]]; then
        name=$(basename "$benchmark")
        echo "== $name"
        "$benchmark" "$@" | tee "$work/$name"
        if ((write_table)); then
            printf '`%s`:\n\n```\n' "$name" >>"$work/table"
            # Without the console's colours, which the programs' reporter always writes.
            sed 's/\x1b\[[0-9;]*m//g' "$work/$name" >>"$work/table"
            printf '```\n\n' >>"$work/table"
        fi
    fi
done
write_speed_table
