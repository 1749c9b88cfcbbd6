#!/usr/bin/env bash
# End-to-end speed in the lab (root): a successful quillon-cli run against the simulated
# device, side by side with the same job done by hand with iproute2 and iputils. Each run gets
# a fresh lab, since the device keeps the first address it is given.
#
#   scripts/bench-e2e.sh [build dir (default build)] [runs (default 5)]
#   scripts/bench-e2e.sh --write-table [...]   the same, and the rows into docs/speed.md
#   scripts/bench-e2e.sh --smoke [build dir]     one run of each, as the tests run it
#
# A run's own overhead is its wall time minus the 3000 ms that the unanswered existence check
# must wait (three echoes of 1000 ms each). The target for quillon-cli is under 50 ms, read off
# the table. Exits 1 when a run did not do its job; skipped (77) with --smoke when not root.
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
[[ $(id -u) -eq 0 ]] || { echo "bench-e2e: needs root for the lab" >&2; exit $((smoke ? 77 : 2)); }
for tool in "$cli" "$devsim" /usr/bin/time ping; do
    command -v "$tool" >/dev/null || { echo "bench-e2e: missing $tool (build, scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/quillon-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The job by hand, as a technician would type it: check that nothing answers, then the static
# entry, the host route, three echoes, and the deletes.
cat >"$work/by-hand.sh" <<HAND
ip neigh del $target dev lan0 2>/dev/null
if ping -c 3 -W 1 $target >/dev/null; then exit 1; fi
ip route del $target/32 2>/dev/null
ip neigh replace $target lladdr ${mac//-/:} dev lan0 nud permanent
ip route replace $target/32 dev lan0
ping -c 3 -W 1 $target >/dev/null
answered=\$?
ip route del $target/32
ip neigh del $target dev lan0
exit \$answered
HAND

# One run of "$@" inside a fresh lab; prints "<wall ms> <status>". The wall time is taken
# around the program alone, as a script that starts it would see it.
timed_run() {
    local out=$work/$(basename "$1")
    # bash's clock variable costs no process of its own, unlike date.
    scripts/lab.sh --quiet --devsim "$devsim" --device-log "$work/device.log" -- bash -c '
        out=$1; shift
        start=${EPOCHREALTIME/./}
        "$@" >"$out.stdout" 2>&1
        status=$?
        end=${EPOCHREALTIME/./}
        echo "$(( (end - start) / 1000 )) $status"' bash "$out" "$@"
}

# Peak resident memory in KiB of one run of "$@" (its children included) in a fresh lab.
peak_memory() {
    scripts/lab.sh --quiet --devsim "$devsim" --device-log "$work/device.log" -- \
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/rss"
}

summary() { # name, peak KiB, then lines of "<wall> <status>"
    sort -n | awk -v name="$1" -v rss="$2" '
        { wall[NR] = $1; if ($2 != 0) failed++ }
        END {
            median = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            printf "| %-19s | %4d | %6d | %6d | %6d | %8d | %8d | %6d |\n", name, NR, wall[1],
                   median, wall[NR], median - 3000, rss, failed
        }'
}

cli_rss=$(peak_memory "$cli" "$mac" "$target")
hand_rss=$(peak_memory sh "$work/by-hand.sh")
table_line "| job                 | runs | min ms | med ms | max ms | med-3000 | peak KiB | failed |"
table_line "|---------------------|------|--------|--------|--------|----------|----------|--------|"
cli_runs=$(for _ in $(seq "$runs"); do timed_run "$cli" "$mac" "$target"; done)
hand_runs=$(for _ in $(seq "$runs"); do timed_run sh "$work/by-hand.sh"; done)
table_line "$(summary "quillon-cli" "$cli_rss" <<<"$cli_runs")"
table_line "$(summary "by hand (ip, ping)" "$hand_rss" <<<"$hand_runs")"
write_speed_table
echo
echo "quillon-cli's last transcript:"
sed 's/^/    /' "$work/quillon-cli.stdout"
if awk '$2 != 0 { failed = 1 } END { exit !failed }' <<<"$cli_runs"$'\n'"$hand_runs"; then
    echo "bench-e2e: a run failed" >&2
    exit 1
fi
