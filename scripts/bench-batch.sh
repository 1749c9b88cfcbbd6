#!/usr/bin/env bash
# Batch speed and memory in the lab (root), each run in a fresh lab, since a device keeps the
# first address it is given; nothing leaves the labs' namespaces.
#
#   scripts/bench-batch.sh [build dir (default build)] [runs (default 3)] [device counts...]
#   scripts/bench-batch.sh --write-table [...]   the same, and the rows into docs/speed.md
#   scripts/bench-batch.sh --smoke [build dir]
#
# Rows, each the median of the runs:
#   - one device that answers, through quillon-cli <mac> <ip>: the yardstick for the batches;
#   - quillon-cli --batch against N simulated devices on one wire (quillon-devsim --devices N)
#     for each device count (default 10 and 100; the lab plays at most 100);
#   - one device that never answers (a MAC no simulated device has): its run fails after its
#     existence check and one unanswered try;
#   - a 200-line batch with --jobs 64 of 10 answering devices and 190 silent ones, against the
#     silent device's run.
# Peak memory is quillon-cli's resident set (/usr/bin/time; the arp and route tools are
# processes of their own and not counted). After each run the lab is searched for what it may
# have left: static ARP entries, routes marked as Quillon's (protocol 81), journal records of
# the process, quillon-cli or its tools still running; "left" counts runs that left anything.
# Targets, checked here: 100 devices at most 2x one run and 16 MiB, the 200-line batch at most
# 5x one silent run, nothing left behind and every run ending as expected (0 for answering
# devices, 1 when silent ones are in it). Exits 1 when a target is missed.
# --smoke, as the tests run it: one run of each row with 3 devices and a 9-line mostly silent
# batch, judging only that every run ends as expected and leaves nothing; skipped (77) when
# not root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-options.sh
build=${1:-build}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
counts=("$@")
((${#counts[@]})) || counts=(10 100)
silent_lines=190 answering_lines=10 silent_jobs=64
if ((smoke)); then
    runs=1 counts=(3) silent_lines=6 answering_lines=3 silent_jobs=4
fi
cli=$(realpath "$build/bin/quillon-cli")
devsim=$(realpath "$build/bin/quillon-devsim")
tools=$(realpath "$build/libexec/quillon")
[[ $(id -u) -eq 0 ]] || { echo "bench-batch: needs root for the lab" >&2; exit $((smoke ? 77 : 2)); }
for tool in "$cli" "$devsim" /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench-batch: missing $tool (build, scripts/install-deps.sh)" >&2; exit 2; }
done
readonly journal=/run/quillon # root's journal directory

work=$(mktemp -d /tmp/quillon-bench-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT
export BENCH_WORK=$work BENCH_CLI=$cli BENCH_TOOLS=$tools BENCH_JOURNAL=$journal

# Inside a lab: runs the rest of the command line, timed, then looks for what it left. Prints
# "<wall ms> <status> <peak KiB> <left>".
measure() {
    local start end status left=0 pid
    start=${EPOCHREALTIME/./}
    status=0
    /usr/bin/time -f %M -o "$BENCH_WORK/rss" bash -c 'echo $$ >"$0/pid"; exec "$@"' \
        "$BENCH_WORK" "$@" >"$BENCH_WORK/stdout" 2>&1 || status=$?
    end=${EPOCHREALTIME/./}
    pid=$(cat "$BENCH_WORK/pid")
    [[ -z $(ip -4 neigh show nud permanent) ]] || left=1
    [[ -z $(ip -4 route show table all proto 81) ]] || left=1
    compgen -G "$BENCH_JOURNAL/run-$pid-*.record" >/dev/null && left=1
    for p in $(ip netns pids "$QUILLON_LAB_COMPUTER_NS"); do
        exe=$(readlink "/proc/$p/exe" 2>/dev/null) || continue
        [[ $exe == "$BENCH_CLI" || $exe == "$BENCH_TOOLS"/* ]] && left=1
    done
    echo "$(((end - start) / 1000)) $status $(tail -n 1 "$BENCH_WORK/rss") $left"
}

# One run in a fresh lab of $1 devices: $2 prepares it, the rest is the command measured.
# Both are evaluated inside the lab, where the lab's variables are set.
timed_run() {
    local devices=$1 setup=$2
    shift 2
    scripts/lab.sh --quiet --devsim "$devsim" --devices "$devices" \
        --device-log "$work/device.log" -- bash -c ". '$work/functions.sh'; $setup; measure $*"
}

# The list for the mostly silent batch: the lab's answering devices, then silent ones with
# MACs no simulated device has and the addresses after the lab's.
silent_list() {
    cp "$QUILLON_LAB_BATCH" "$BENCH_WORK/mostly-silent.csv"
    for ((i = 0; i < $1; i++)); do
        printf '02-51-00-01-00-%02X,192.0.2.%d\n' "$i" $((60 + i))
    done >>"$BENCH_WORK/mostly-silent.csv"
}
# The lab starts its command through sh, which passes no exported bash function on: the
# command reads them from a file instead.
declare -f measure silent_list >"$work/functions.sh"

median() {
    sort -n | awk '{ wall[NR] = $1 } END { print (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2 }'
}

missed=()
# name, devices, expected status, the yardstick's median in ms (0 for a yardstick itself),
# the target ratio and peak KiB ("-" for none), then lines of "<wall> <status> <KiB> <left>".
summary() {
    local name=$1 devices=$2 expected=$3 yardstick=$4 most_ratio=$5 most_kib=$6 row
    row=$(sort -n | awk -v name="$name" -v devices="$devices" -v expected="$expected" \
        -v yardstick="$yardstick" -v most_ratio="$most_ratio" -v most_kib="$most_kib" '
        { wall[NR] = $1; if ($2 != expected) failed++; if ($3 > rss) rss = $3; left += $4 }
        END {
            median = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            ratio = yardstick > 0 ? median / yardstick : 1
            met = failed == 0 && left == 0 && (most_ratio == "-" || ratio <= most_ratio) &&
                  (most_kib == "-" || rss <= most_kib)
            target = most_ratio == "-" ? "-" : sprintf("<= %.0fx", most_ratio)
            if (most_kib != "-") target = target sprintf(", %d MiB", most_kib / 1024)
            printf "| %-37s | %7d | %4d | %6d | %6d | %6d | %5.2f | %8d | %6d | %4d | %-16s | %-3s |\n",
                   name, devices, NR, wall[1], median, wall[NR], ratio, rss, failed, left,
                   target, met ? "yes" : "NO"
        }')
    table_line "$row"
    [[ $row == *"| yes |" ]] || missed+=("$name, $devices devices")
}

table_line "| job                                   | devices | runs | min ms | med ms | max ms | ratio | peak KiB | failed | left | target           | met |"
table_line "|---------------------------------------|---------|------|--------|--------|--------|-------|----------|--------|------|------------------|-----|"
single_runs=$(for _ in $(seq "$runs"); do
    timed_run 1 : "'$cli'" '"$QUILLON_LAB_DEVICE_MAC" "$QUILLON_LAB_TARGET"'
done)
summary "quillon-cli, one device" 1 0 0 - - <<<"$single_runs"
single=$(median <<<"$single_runs")
for count in "${counts[@]}"; do
    if ((count == 100 && !smoke)); then
        limits=(2 16384)
    else
        limits=(- -)
    fi
    batch_runs=$(for _ in $(seq "$runs"); do
        timed_run "$count" : "'$cli'" --batch '"$QUILLON_LAB_BATCH"'
    done)
    summary "quillon-cli --batch" "$count" 0 "$single" "${limits[@]}" <<<"$batch_runs"
done

silent_runs=$(for _ in $(seq "$runs"); do
    timed_run 1 : "'$cli'" 02-51-00-01-00-00 '"$QUILLON_LAB_TARGET"'
done)
summary "quillon-cli, one silent device" 1 1 0 - - <<<"$silent_runs"
batch_runs=$(for _ in $(seq "$runs"); do
    timed_run "$answering_lines" "silent_list $silent_lines" "'$cli'" --jobs "$silent_jobs" \
        --batch '"$BENCH_WORK/mostly-silent.csv"'
done)
summary "quillon-cli --batch --jobs $silent_jobs, silent" $((answering_lines + silent_lines)) 1 \
    "$(median <<<"$silent_runs")" "$( ((smoke)) && echo - || echo 5)" - <<<"$batch_runs"
write_speed_table

echo
echo "quillon-cli's last transcript (its last 5 lines):"
tail -n 5 "$work/stdout" | sed 's/^/    /'
if ((${#missed[@]} > 0)); then
    printf 'bench-batch: target missed: %s\n' "${missed[@]}" >&2
    exit 1
fi
