#!/usr/bin/env bash
# Discovery on a /24 full of hosts that all ignore echo requests, each with a MAC of its own and
# answering ARP only for its own address (root, to make the lab).
#
# The sweeps, each run:
# - "arp-scan": Debian's arp-scan with its defaults, the yardstick (scripts/install-deps.sh
#   bench installs it; nothing of Quillon uses it);
# - "listen": the listen tool's ARP sweep as a member of the tools' group runs it (a copy of the
#   tool owned by root and the group, mode 0750, with cap_net_raw=ep, run by a user in the group
#   through setpriv), from its start to its line saying the sweep is over;
# - "system": the sweep that needs no privilege, end to end: quillon-cli --discover run as an
#   ordinary user (nobody, through setpriv).
# Then, once, quillon-cli --discover as root (through the listen tool) on the same lab:
# - "listed after power-on": a simulated device powers on (RFC 5227 probes, a DHCP DISCOVER);
#   from its start, when its first frames leave, to the moment quillon-cli's line for it is seen;
# - "quiet listening": the share of one core quillon-cli and the listen tool take together while
#   nothing is on the wire;
# - "4096 devices": a flood of probes from 6000 MACs, in bursts of 1000; the devices listed at
#   the end (the list keeps the newest 4096) and the peak resident memory of quillon-cli and the
#   tool together.
#
#   scripts/bench-discover.sh [build dir (default build)] [hosts (default 200)] [runs (default 3)]
#   scripts/bench-discover.sh --write-table [...]   the same, and the rows into docs/speed.md
#   scripts/bench-discover.sh --smoke [build dir]     10 hosts, one run, small sizes, as the
#                                                     tests run it, without arp-scan
#
# Targets: every host found; the system's sweep in no more than 5 s a run; the listen tool's in
# no more than 3 s and no slower than arp-scan's in the same run; a device listed no more than
# 1 s after its first frame; less than 1 % of a core when quiet; at most 4096 devices kept in at
# most 16 MiB. Exits 1 when a run failed or, except with --smoke, missed a target; skipped (77)
# with --smoke when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-options.sh
build=${1:-build}
hosts=${2:-200}
runs=${3:-3}
((!smoke)) || { hosts=10; runs=1; }
readonly target_ms=5000
readonly listen_target_ms=3000
readonly listed_target_ms=1000
readonly quiet_target_percent=1
readonly most_devices=4096
readonly memory_target_kib=16384
flood=$((smoke ? 100 : 6000))
quiet_seconds=$((smoke ? 2 : 10))
cli=$(realpath "$build/bin/quillon-cli")
listen=$(realpath "$build/libexec/quillon/listen")
devsim=$(realpath "$build/bin/quillon-devsim")
[[ $(id -u) -eq 0 ]] || { echo "bench-discover: needs root for the lab" >&2; exit $((smoke ? 77 : 2)); }
[[ -x $cli && -x $devsim ]] || { echo "bench-discover: build $build first" >&2; exit 2; }
((smoke)) || scripts/install-deps.sh bench
((hosts >= 1 && hosts <= 250)) || { echo "bench-discover: 1 to 250 hosts" >&2; exit 2; }

computer=qbench-disc-c-$$
wire=qbench-disc-h-$$
work=$(mktemp -d /tmp/quillon-bench-discover.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

# The listen tool as an installation gives it to the group's members (the user and the groups
# of the tests' member).
readonly member=64021 tools_group=64022
mkdir "$work/tools"
chmod 0755 "$work" "$work/tools"
cp "$listen" "$work/tools/listen"
listen=$work/tools/listen
chown "0:$tools_group" "$listen"
chmod 0750 "$listen"
setcap cap_net_raw=ep "$listen"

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
    # The yardstick first: the listen tool's sweep is judged against it.
    yardstick_ms=0
    if ((!smoke)); then
        ip -n "$computer" neigh flush dev lan0
        start=${EPOCHREALTIME/./}
        status=0
        ip netns exec "$computer" arp-scan -q -x -I lan0 --localnet >"$work/out" 2>"$work/err" ||
            status=$?
        end=${EPOCHREALTIME/./}
        yardstick_ms=$(((end - start) / 1000))
        found=$(awk '{print $2}' "$work/out" | sort -u | grep -c . || true)
        row arp-scan "$found" "$yardstick_ms" - 0 "$status"
    fi

    # The listen tool's sweep: the hosts that answered before its "swept" line.
    ip -n "$computer" neigh flush dev lan0
    start=${EPOCHREALTIME/./}
    coproc listening {
        exec ip netns exec "$computer" setpriv --reuid="$member" --regid="$member" \
            --groups="$tools_group" "$listen" --seconds 60 lan0 2>"$work/err"
    }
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
    wall=$(((end - start) / 1000))
    if ((yardstick_ms > 0 && wall > yardstick_ms && status == 0 && !smoke)); then
        echo "bench-discover: the listen tool's sweep took $wall ms, arp-scan's $yardstick_ms ms" >&2
        table_line "| listen | $hosts | $run | $found | $wall | - | NO (slower than arp-scan) |"
        failed=1
    else
        row listen "$found" "$wall" - "$listen_target_ms" "$status"
    fi
    if ((status != 0)); then
        echo "bench-discover: the listen tool ended before its sweep did:" >&2
        cat "$work/err" >&2
    fi

    # Each sweep starts from an empty neighbour table, as a computer newly on the wire.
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
done

# What the listening does once the sweep is over, in one run of quillon-cli as root.
table_line ""
table_line "| listening | hosts | measured | target | met |"
table_line "|---|---|---|---|---|"
# Writes a line of it: what, the figure, the target, and whether the figure meets it.
live_row() { # what figure target met(0/1)
    local met=yes
    if (($4 == 0)); then
        met=NO
        ((smoke)) || failed=1
    fi
    table_line "| $1 | $hosts | $2 | $3 | $met |"
}
# Waits for a condition, at most $1 seconds; false when it never held.
wait_for() { # seconds command...
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        sleep 0.02
    done
}
device_lines() { grep -c '"type":"device"' "$work/live" || true; }
at_least_devices() { (($(device_lines) >= $1)); }
has_line() { grep -qs "$2" "$1"; }
# The ticks of user and system time a process and its children still running have taken.
cpu_ticks() { # pid
    local total=0 pid fields
    for pid in "$1" $(pgrep -P "$1" || true); do
        read -r -a fields <"/proc/$pid/stat" || continue
        # Fields 14 and 15: utime and stime (the command's name has no blanks here).
        total=$((total + fields[13] + fields[14]))
    done
    echo "$total"
}
peak_kib() { # pid: its own peak resident set and its children's, in KiB
    local total=0 pid kib
    for pid in "$1" $(pgrep -P "$1" || true); do
        kib=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
        total=$((total + kib))
    done
    echo "$total"
}

ip -n "$wire" link add dev0 link wire0 type macvlan mode bridge
ip -n "$wire" link set dev0 up
ip -n "$computer" neigh flush dev lan0
# quillon-cli's own process, not ip netns exec's: it execs, keeping the pid.
ip netns exec "$computer" "$cli" --discover --json --seconds 600 >"$work/live" \
    2>"$work/live-err" &
live_pid=$!
pids+=("$live_pid")
if ! wait_for 30 at_least_devices "$hosts"; then
    echo "bench-discover: quillon-cli listed $(device_lines) of $hosts hosts:" >&2
    cat "$work/live-err" >&2
    exit 1
fi

# A device powers on: from its start (its first frames leave at once) to quillon-cli's line for
# it, as often as this script can look (every 20 ms or so).
first=${EPOCHREALTIME/./}
ip netns exec "$wire" "$devsim" --mac 02-51-0d-00-00-01 --claim 10.250.0.250 --dhcp \
    --host-name bench-cam dev0 >"$work/devsim" 2>&1 &
devsim_pid=$!
pids+=("$devsim_pid")
listed=-1
if wait_for 10 has_line "$work/live" '"mac":"02-51-0D-00-00-01"'; then
    listed=$(((${EPOCHREALTIME/./} - first) / 1000))
else
    echo "bench-discover: the powered-on device was not listed; the device said:" >&2
    cat "$work/devsim" >&2
    failed=1
fi
live_row "listed after power-on" "$listed ms" "<= $listed_target_ms ms" \
    $((listed >= 0 && listed <= listed_target_ms))
# Its announcements over, the wire is quiet.
kill "$devsim_pid"
wait "$devsim_pid" 2>/dev/null || true

# Quiet: the share of a core over a few seconds of nothing on the wire.
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks "$live_pid")
start=${EPOCHREALTIME/./}
sleep "$quiet_seconds" # the measuring window itself, nothing waited for
after=$(cpu_ticks "$live_pid")
end=${EPOCHREALTIME/./}
# Hundredths of a percent of one core.
share=$(((after - before) * 1000000 * 10000 / ticks_per_second / (end - start)))
live_row "quiet listening, share of a core" "$((share / 100)).$(printf '%02d' $((share % 100))) %" \
    "< $quiet_target_percent %" $((share < quiet_target_percent * 100))

# A flood of probes from other MACs: the list keeps the newest and memory stays bounded. In
# bursts of 1000 from one simulated device after another, each burst's MACs its own: a longer
# burst overruns the listen tool's socket queue, and what it drops never reaches the list.
seen=$(device_lines)
for ((burst = 1; burst <= (flood + 999) / 1000; burst++)); do
    said=$work/flood-$burst
    ip netns exec "$wire" "$devsim" --mac "02-51-0d-00-01-$(printf '%02x' "$burst")" \
        --flood $((flood < 1000 ? flood : 1000)) dev0 >"$said" 2>&1 &
    flood_pid=$!
    pids+=("$flood_pid")
    if ! wait_for 30 has_line "$said" "flooded"; then
        echo "bench-discover: the flooding device did not flood:" >&2
        cat "$said" >&2
        failed=1
    fi
    kill "$flood_pid"
    wait "$flood_pid" 2>/dev/null || true
    # quillon-cli has taken the burst in once its count has stopped growing for half a second.
    while :; do
        count=$(device_lines)
        sleep 0.5
        (($(device_lines) == count)) && break
    done
done
peak=$(peak_kib "$live_pid")
kill -TERM "$live_pid"
wait "$live_pid" 2>/dev/null || true
kept=$(grep '"type":"summary"' "$work/live" | sed 's/.*"devices":\([0-9]*\).*/\1/')
if [[ -z $kept ]]; then
    echo "bench-discover: quillon-cli wrote no summary:" >&2
    cat "$work/live-err" >&2
    failed=1
fi
wanted=$((smoke ? seen + flood : most_devices))
live_row "devices kept after $flood flooded probes" "${kept:-none} ($(($(device_lines) - seen)) heard)" \
    "$most_devices at most" $((${kept:-0} <= most_devices && ${kept:-0} >= wanted * 9 / 10))
live_row "peak memory, quillon-cli and listen" "$peak KiB" "<= $memory_target_kib KiB" \
    $((peak > 0 && peak <= memory_target_kib))
write_speed_table
exit $failed
