#!/usr/bin/env bash
# Batch speed in the lab (root): quillon-cli --batch against N simulated devices behind one
# adapter, beside one successful single-device run. Each run gets a fresh lab, since a device
# keeps the first address it is given.
#
#   scripts/bench-batch.sh [build dir (default build)] [runs (default 3)] [device counts...]
#
# Device counts default to 10. For each: wall time of the whole batch, its ratio to the median
# single run (target for 10 devices: at most 1.5), and the peak resident memory of quillon-cli
# (/usr/bin/time; the arp and route tools are processes of their own and not counted).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
counts=("$@")
((${#counts[@]})) || counts=(10)
cli=$(realpath "$build/bin/quillon-cli")
devsim=$(realpath "$build/bin/quillon-devsim")
[[ $(id -u) -eq 0 ]] || { echo "bench-batch: needs root for the lab" >&2; exit 2; }
for tool in "$cli" "$devsim" /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench-batch: missing $tool (build, scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/quillon-bench-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One run in a fresh lab of $1 devices; the rest is the command, which may use the lab's
# variables. Prints "<wall ms> <status> <peak KiB>".
timed_run() {
    local devices=$1
    shift
    scripts/lab.sh --quiet --devsim "$devsim" --devices "$devices" \
        --device-log "$work/device.log" -- bash -c '
        work=$1; shift
        start=${EPOCHREALTIME/./}
        eval /usr/bin/time -f %M -o "$work/rss" "$@" >"$work/stdout" 2>&1
        status=$?
        end=${EPOCHREALTIME/./}
        echo "$(( (end - start) / 1000 )) $status $(tail -n 1 "$work/rss")"' bash "$work" "$@"
}

# name, devices, the median single run in ms (0 for the single run itself), then lines of
# "<wall> <status> <KiB>".
summary() {
    sort -n | awk -v name="$1" -v devices="$2" -v single="$3" '
        { wall[NR] = $1; if ($2 != 0) failed++; if ($3 > rss) rss = $3 }
        END {
            median = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            ratio = single > 0 ? sprintf("%.2f", median / single) : "1"
            printf "| %-23s | %7d | %4d | %6d | %6d | %6d | %5s | %8d | %6d |\n", name, devices,
                   NR, wall[1], median, wall[NR], ratio, rss, failed
        }'
}

echo "| job                     | devices | runs | min ms | med ms | max ms | ratio | peak KiB | failed |"
echo "|-------------------------|---------|------|--------|--------|--------|-------|----------|--------|"
# The command line is evaluated inside the lab, where the lab's variables are set.
single_runs=$(for _ in $(seq "$runs"); do
    timed_run 1 "'$cli'" '"$QUILLON_LAB_DEVICE_MAC" "$QUILLON_LAB_TARGET"'
done)
summary "quillon-cli, one device" 1 0 <<<"$single_runs"
single=$(sort -n <<<"$single_runs" | awk '{ wall[NR] = $1 } END {
    print (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2 }')
for count in "${counts[@]}"; do
    for _ in $(seq "$runs"); do
        timed_run "$count" "'$cli'" --batch '"$QUILLON_LAB_BATCH"'
    done | summary "quillon-cli --batch" "$count" "$single"
done
echo
echo "quillon-cli's last transcript:"
sed 's/^/    /' "$work/stdout"
