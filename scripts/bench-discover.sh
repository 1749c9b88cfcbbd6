#!/usr/bin/env bash
# The sweeps of discovery on a /24 full of hosts that all ignore echo requests, each with a MAC
# of its own and answering ARP only for its own address (root, to make the lab):
# - "system": the sweep that needs no privilege, end to end: quillon-cli --discover run as an
#   ordinary user (nobody, through setpriv);
# - "listen": the listen tool's ARP sweep, from its start to its line saying the sweep is over;
# - "arp-scan": Debian's arp-scan with its defaults on the same lab, as a yardstick, when it is
#   installed.
#
#   scripts/bench-discover.sh [build dir (default build)] [hosts (default 200)] [runs (default 3)]
#   scripts/bench-discover.sh --write-table [...]   the same, and the rows into docs/speed.md
#   scripts/bench-discover.sh --smoke [build dir]     10 hosts, one run, as the tests run it
#
# Targets: every host found; the system's sweep in no more than 5 s a run, the listen tool's in
# no more than 3 s. Exits 1 when a run failed or, except
# with --smoke, missed a target; skipped (77) with --smoke when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-options.sh
build=${1:-build}
hosts=${2:-200}
runs=${3:-3}
((!smoke)) || { hosts=10; runs=1; }
readonly target_ms=5000
readonly listen_target_ms=3000
cli=$(realpath "$build/bin/quillon-cli")
listen=$(realpath "$build/libexec/quillon/listen")
[[ $(id -u) -eq 0 ]] || { echo "bench-discover: needs root for the lab" >&2; exit $((smoke ? 77 : 2)); }
[[ -x $cli ]] || { echo "bench-discover: build $build first" >&2; exit 2; }
((hosts >= 1 && hosts <= 250)) || { echo "bench-discover: 1 to 250 hosts" >&2; exit 2; }

computer=qbench-disc-c-$$
wire=qbench-disc-h-$$
work=$(mktemp -d /tmp/quillon-bench-discover.XXXXXX)
cleanup() {
    ip netns del "$computer" 2>/dev/null || true
    ip netns del "$wire" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The computer's namespace and the wire's, where every host is a macvlan of the veth's end.
ip netns add "$computer"
ip netns add "$wire"
ip -n "$computer" link set lo up
ip -n "$computer" link add lan0 type veth peer name wire0 netns "$wire"
ip -n "$computer" addr add 10.250.0.1/24 dev lan0
ip -n "$computer" link set lan0 up
ip -n "$wire" link set wire0 up
ip netns exec "$wire" sysctl -qw net.ipv4.conf.all.arp_ignore=1 net.ipv4.icmp_echo_ignore_all=1
for ((i = 1; i <= hosts; i++)); do
    echo "link add h$i link wire0 type macvlan mode bridge"
    echo "addr add 10.250.0.$((i + 1))/24 dev h$i"
    echo "link set h$i up"
done >"$work/hosts.batch"
ip -n "$wire" -batch "$work/hosts.batch"

table_line "| sweep | hosts | run | found | wall ms | peak KiB | met |"
table_line "|---|---|---|---|---|---|---|"
failed=0

# Judges a run against its target and writes its row.
row() { # how found wall_ms peak target_ms status
    local met=yes
    if (($6 != 0 || $2 != hosts)); then
        met=NO
        failed=1
    elif ((!smoke && $5 > 0 && $3 > $5)); then
        met=NO
        failed=1
    elif (($5 == 0)); then
        met=-
    fi
    table_line "| $1 | $hosts | $run | $2 | $3 | $4 | $met |"
}

for ((run = 1; run <= runs; run++)); do
    # Each run starts from an empty neighbour table, as a computer newly on the wire.
    ip -n "$computer" neigh flush dev lan0
    start=${EPOCHREALTIME/./}
    status=0
    # ip netns exec and setpriv each exec the next: time measures quillon-cli itself.
    /usr/bin/time -f "%M" -o "$work/peak" ip netns exec "$computer" \
        setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" --discover --json \
        >"$work/out" 2>"$work/err" || status=$?
    end=${EPOCHREALTIME/./}
    wall=$(((end - start) / 1000))
    found=$(grep -c '"type":"device"' "$work/out" || true)
    row system "$found" "$wall" "$(cat "$work/peak")" "$target_ms" "$status"
    if ((status != 0)); then
        echo "bench-discover: quillon-cli exited $status:" >&2
        cat "$work/err" >&2
    fi

    # The listen tool's sweep: the hosts that answered before its "swept" line.
    ip -n "$computer" neigh flush dev lan0
    start=${EPOCHREALTIME/./}
    coproc listening { exec ip netns exec "$computer" "$listen" --seconds 60 lan0 2>"$work/err"; }
    : >"$work/out"
    status=1
    while IFS= read -r line <&"${listening[0]}"; do
        printf '%s\n' "$line" >>"$work/out"
        if [[ $line == swept* ]]; then
            status=0
            break
        fi
    done
    end=${EPOCHREALTIME/./}
    kill "$listening_PID" 2>/dev/null || true
    wait "$listening_PID" 2>/dev/null || true
    found=$(awk '$1 == "arp" && $3 == "reply" && $7 == "10.250.0.1" {print $4}' "$work/out" |
        sort -u | wc -l)
    row listen "$found" "$(((end - start) / 1000))" - "$listen_target_ms" "$status"
    if ((status != 0)); then
        echo "bench-discover: the listen tool ended before its sweep did:" >&2
        cat "$work/err" >&2
    fi

    # The yardstick, only measured beside the others.
    if command -v arp-scan >/dev/null && ((!smoke)); then
        ip -n "$computer" neigh flush dev lan0
        start=${EPOCHREALTIME/./}
        status=0
        ip netns exec "$computer" arp-scan -q -x -I lan0 --localnet >"$work/out" 2>"$work/err" ||
            status=$?
        end=${EPOCHREALTIME/./}
        found=$(awk '{print $2}' "$work/out" | sort -u | grep -c . || true)
        row arp-scan "$found" "$(((end - start) / 1000))" - 0 "$status"
    fi
done
write_speed_table
exit $failed
