#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while: scripts/fuzz.sh [seconds]
# (default 60 each). Every target first replays its seeds (fuzz/corpus/<target>) and every
# input that ever made it fail (fuzz/regressions/<target>); what it finds new goes to a scratch
# corpus. An input that makes a target fail is saved in fuzz/regressions/<target>/, to be
# committed, and the script ends with status 1.
#   QUILLON_FUZZ_BUILD  build directory (default: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: fuzz.sh [seconds]" >&2; exit 2; }
build=${QUILLON_FUZZ_BUILD:-build-fuzz}
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ missing (scripts/install-deps.sh)" >&2; exit 2; }

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_FUZZ=ON -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_TESTS=OFF \
    -DQUILLON_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzzers

scratch=$(mktemp -d /tmp/quillon-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "$build"/fuzz/fuzz_*; do
    name=$(basename "$target")
    name=${name#fuzz_}
    regressions=fuzz/regressions/$name
    mkdir -p "$scratch/$name" "$regressions"
    echo "== $name: ${seconds} s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=0 \
        -artifact_prefix="$regressions/" "$scratch/$name" "fuzz/corpus/$name" "$regressions" \
        >"$scratch/$name.log" 2>&1; then
        tail -40 "$scratch/$name.log" >&2
        failed+=("$name")
    fi
    # The regressions directory stays only when it holds something.
    rmdir "$regressions" 2>/dev/null || true
done
if ((${#failed[@]} > 0)); then
    echo "fuzz.sh: failed: ${failed[*]} (inputs kept in fuzz/regressions/)" >&2
    exit 1
fi
echo "fuzz.sh: every target ran clean"
