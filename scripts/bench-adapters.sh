#!/usr/bin/env bash
# The choice of adapters, end to end (root): a successful quillon-cli run in two labs where
# the device's interface is not the computer's first, each run in a fresh lab since the
# device keeps the first address it is given.
#
#   scripts/bench-adapters.sh [build dir (default build)] [runs (default 5)]
#   scripts/bench-adapters.sh --write-table [...]   the same, and the rows into docs/speed.md
#   scripts/bench-adapters.sh --smoke [build dir]     one run of each lab, as the tests run it
#
#   idle tunnel + NOARP   a VPN tunnel without carrier and an interface with ARP switched off
#                         are listed before the device's interface
#   second subnet         two interfaces, the wanted address in the second's subnet
#
# Target: no more than 3200 ms each, which is the 3000 ms of the unanswered existence check
# (three echoes of 1000 ms) and one answered try; every try through a wrong adapter would
# add 3000 ms more. Exits 1 when a run failed, and, except with --smoke, when a target is
# missed; skipped (77) with --smoke when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-options.sh
build=${1:-build}
runs=${2:-5}
((!smoke)) || runs=1
cli=$(realpath "$build/bin/quillon-cli")
devsim=$(realpath "$build/bin/quillon-devsim")
readonly mac=02-51-00-00-00-01
readonly target=192.0.2.50
readonly target_ms=3200
[[ $(id -u) -eq 0 ]] || { echo "bench-adapters: needs root for the lab" >&2; exit $((smoke ? 77 : 2)); }
[[ -x $cli && -x $devsim ]] || { echo "bench-adapters: build $build first" >&2; exit 2; }

work=$(mktemp -d /tmp/quillon-bench-adapters.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One run in a fresh lab with the lab options "$@"; prints "<wall ms> <exit status> <tries>".
# The clock runs around quillon-cli alone, not around making the lab.
run_once() {
    scripts/lab.sh --quiet --devsim "$devsim" --device-log "$work/device.log" "$@" -- bash -c '
        start=${EPOCHREALTIME/./}
        "$1" "$2" "$3" >"$4"
        status=$?
        end=${EPOCHREALTIME/./}
        echo "$(( (end - start) / 1000 )) $status $(grep -c "^Using Ethernet adapter" "$4")"' \
        bash "$cli" "$mac" "$target" "$work/transcript"
}

# Lines of "<wall> <status> <tries>" in, one row of the table out.
summary() {
    sort -n | awk -v name="$1" -v goal="$target_ms" '
        { wall[NR] = $1; tries[NR] = $3; if ($2 != 0) failed++; if ($3 > most) most = $3 }
        END {
            median = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            printf "| %-19s | %4d | %6d | %6d | %6d | %10d | %6d | %-7s |\n", name, NR, wall[1],
                   median, wall[NR], most, failed, (median <= goal && !failed) ? "yes" : "NO"
        }'
}

problems=()
measure() { # row name, then the lab's options
    local name=$1 rows row
    shift
    rows=$(for _ in $(seq "$runs"); do run_once "$@"; done)
    row=$(summary "$name" <<<"$rows")
    table_line "$row"
    cp "$work/transcript" "$work/last-$name"
    if awk '$2 != 0 { failed = 1 } END { exit !failed }' <<<"$rows"; then
        problems+=("$name: a run failed")
    elif ((!smoke)) && [[ $row != *"| yes     |" ]]; then
        problems+=("$name: target missed")
    fi
}

table_line "| lab                 | runs | min ms | med ms | max ms | most tries | failed | <= ${target_ms} |"
table_line "|---------------------|------|--------|--------|--------|------------|--------|---------|"
measure "idle tunnel + NOARP" --idle-tunnel --noarp-adapter
measure "second subnet" --second-adapter
write_speed_table
for last in "$work"/last-*; do
    echo
    echo "last transcript, ${last##*/last-}:"
    sed 's/^/    /' "$last"
done
if ((${#problems[@]} > 0)); then
    printf 'bench-adapters: %s\n' "${problems[@]}" >&2
    exit 1
fi
