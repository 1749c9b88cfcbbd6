#!/usr/bin/env bash
# A lab for trying Quillon without hardware (root): a network namespace for the computer and
# one for the device, joined by a veth pair, with quillon-devsim playing the device. Runs a
# command inside the computer's namespace and removes everything it made when it ends, also on
# Ctrl+C. Several labs can run at once: every name carries this script's process id.
#
#   scripts/lab.sh [options] [--] [command [args...]]     (default command: a shell)
#
# Options:
#   --devsim PATH        the simulated device (default: build/bin/quillon-devsim)
#   --device-mac MAC     its hardware address (default 02-51-00-00-00-01)
#   --device-opt ARG     one more argument for quillon-devsim, e.g. --device-opt --corrupt
#   --device-log FILE    write the device's log to FILE (default: shown on standard error)
#   --devices N          N simulated devices (1 to 100) on the same wire, one quillon-devsim
#                        playing them all, with MACs counting up from --device-mac
#   --second-adapter     the computer gets a second interface, listed before the device's,
#                        whose wire leads nowhere (198.51.100.1/24)
#   --decoys N           N more such interfaces before the device's (nowhere1..N, 198.18.1.1/24
#                        to 198.18.N.1/24), so that the device's address comes N+1st
#   --idle-tunnel        a VPN tunnel whose client is not connected, listed before the
#                        device's interface: tun0, 198.19.0.1/24, up without carrier
#   --noarp-adapter      an interface with ARP switched off, listed before the device's,
#                        whose wire leads nowhere: quiet0, 198.19.1.1/24
#   --in-use ADDR        a second host on the device's wire already uses ADDR (in 192.0.2.0/24)
#   --in-use-mac MAC     that host's hardware address (default: one the kernel makes up)
#   --in-use-ignores-echoes  that host ignores echo requests, as behind a desktop firewall
#                        (net.ipv4.icmp_echo_ignore_all=1 in its namespace); it still answers ARP
#   --no-address         the computer's interface gets no IPv4 address
#   --quiet              say nothing about the lab itself
#
# The command sees QUILLON_LAB_TARGET (a free address for the device), QUILLON_LAB_DEVICE_MAC,
# QUILLON_LAB_COMPUTER_NS and QUILLON_LAB_DEVICE_NS; with several devices also
# QUILLON_LAB_DEVICE_MACS and QUILLON_LAB_TARGETS (one free address per device, blank-separated)
# and QUILLON_LAB_BATCH, a batch list (mac,ip) of them all. The lab exits with the command's
# status.
set -euo pipefail

readonly computer_address=192.0.2.1/24
readonly decoy_address=198.51.100.1/24
readonly tunnel_address=198.19.0.1/24
readonly noarp_address=198.19.1.1/24
readonly suggested_target=192.0.2.50

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
devsim=${QUILLON_DEVSIM:-$repo/build/bin/quillon-devsim}
device_mac=02-51-00-00-00-01
device_opts=()
device_log=
device_count=1
in_use_mac=
in_use_ignores_echoes=0
second_adapter=0
decoys=0
idle_tunnel=0
noarp_adapter=0
in_use=
no_address=0
quiet=0

die() {
    echo "lab: $*" >&2
    exit 2
}
say() {
    ((quiet)) || echo "lab: $*" >&2
}
needs_value() {
    (($# >= 2)) || die "$1 needs a value"
}

while (($#)); do
    case $1 in
    --devsim) needs_value "$@"; devsim=$2; shift 2 ;;
    --device-mac) needs_value "$@"; device_mac=$2; shift 2 ;;
    --device-opt) needs_value "$@"; device_opts+=("$2"); shift 2 ;;
    --device-log) needs_value "$@"; device_log=$2; shift 2 ;;
    --devices) needs_value "$@"; device_count=$2; shift 2 ;;
    --second-adapter) second_adapter=1; shift ;;
    --decoys) needs_value "$@"; decoys=$2; shift 2 ;;
    --idle-tunnel) idle_tunnel=1; shift ;;
    --noarp-adapter) noarp_adapter=1; shift ;;
    --in-use) needs_value "$@"; in_use=$2; shift 2 ;;
    --in-use-mac) needs_value "$@"; in_use_mac=$2; shift 2 ;;
    --in-use-ignores-echoes) in_use_ignores_echoes=1; shift ;;
    --no-address) no_address=1; shift ;;
    --quiet) quiet=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    --) shift; break ;;
    -*) die "unknown option $1" ;;
    *) break ;;
    esac
done
(($#)) || set -- "${SHELL:-/bin/bash}"

[[ $(id -u) -eq 0 ]] || die "needs root to create network namespaces"
command -v ip >/dev/null || die "needs the ip command of iproute2"
[[ -x $devsim ]] || die "no simulated device at $devsim (build with the tests, or give --devsim)"
if [[ ! $device_count =~ ^[1-9][0-9]*$ ]] || ((device_count > 100)); then
    die "--devices wants a number from 1 to 100, not '$device_count'"
fi
[[ $device_mac =~ ^([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$ ]] ||
    die "--device-mac wants six groups of two hex digits, not '$device_mac'"
[[ $decoys =~ ^[0-9]{1,2}$ ]] || die "--decoys wants a number of interfaces, not '$decoys'"
if [[ -n $in_use_mac && ! $in_use_mac =~ ^([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$ ]]; then
    die "--in-use-mac wants six groups of two hex digits, not '$in_use_mac'"
fi
if [[ -n $in_use && ! $in_use =~ ^192\.0\.2\.([0-9]{1,3})$ ]]; then
    die "--in-use wants an address in 192.0.2.0/24, not '$in_use'"
fi

readonly tag=qlab-$$
readonly computer_ns=$tag-pc
readonly device_ns=$tag-dev
readonly host2_ns=$tag-host2
made_namespaces=()
device_pid=
tail_pid=
work_dir=$(mktemp -d "/tmp/$tag.XXXXXX")

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [[ -n $device_pid ]]; then
        kill -TERM "$device_pid" 2>/dev/null || true
        wait "$device_pid" 2>/dev/null || true
    fi
    if [[ -n $tail_pid ]]; then
        kill "$tail_pid" 2>/dev/null || true
        wait "$tail_pid" 2>/dev/null || true
    fi
    local ns pid
    for ns in "${made_namespaces[@]}"; do
        # Whatever the command left running in there would keep the namespace alive.
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null || true
        done
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$work_dir"
    exit "$status"
}
trap cleanup EXIT
# Ctrl+C reaches the command too; SIGTERM and SIGHUP are left untrapped, so that bash runs
# the clean-up at once instead of after the command.
trap 'exit 130' INT

add_namespace() {
    made_namespaces+=("$1") # first, so that a signal in between cannot leak the namespace
    ip netns add "$1"
    ip -n "$1" link set lo up
    # No IPv6 chatter (router solicitations, duplicate address detection) on the lab's wires.
    ip netns exec "$1" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 \
        net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true
}

add_namespace "$computer_ns"
add_namespace "$device_ns"

# An interface of the computer whose wire ends in the device's namespace but not at the
# device: <name> <address> [ip link options for the computer's end].
add_dead_end() {
    local name=$1 address=$2
    shift 2
    ip -n "$computer_ns" link add "$name" type veth peer name "$name" netns "$device_ns"
    ip -n "$computer_ns" addr add "$address" dev "$name"
    ip -n "$computer_ns" link set "$name" "$@" up
    ip -n "$device_ns" link set "$name" up
}

# Created first, so that the computer lists their addresses before the device's wire.
if ((idle_tunnel)); then
    # No program holds the tun device open: up, but without carrier.
    ip -n "$computer_ns" tuntap add dev tun0 mode tun
    ip -n "$computer_ns" addr add "$tunnel_address" dev tun0
    ip -n "$computer_ns" link set tun0 up
fi
if ((noarp_adapter)); then
    add_dead_end quiet0 "$noarp_address" arp off
fi
if ((second_adapter)); then
    add_dead_end nowhere0 "$decoy_address"
fi
for ((i = 1; i <= decoys; i++)); do
    add_dead_end "nowhere$i" "198.18.$i.1/24"
done

ip -n "$computer_ns" link add lan0 type veth peer name wire0 netns "$device_ns"
((no_address)) || ip -n "$computer_ns" addr add "$computer_address" dev lan0
ip -n "$computer_ns" link set lan0 up
ip -n "$device_ns" link set wire0 up

if [[ -n $in_use ]]; then
    add_namespace "$host2_ns"
    ip -n "$device_ns" link add link wire0 name host2 type macvlan mode bridge
    ip -n "$device_ns" link set host2 netns "$host2_ns"
    [[ -z $in_use_mac ]] || ip -n "$host2_ns" link set host2 address "${in_use_mac//-/:}"
    ((!in_use_ignores_echoes)) || ip netns exec "$host2_ns" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
    ip -n "$host2_ns" addr add "$in_use/24" dev host2
    ip -n "$host2_ns" link set host2 up
fi

# A link is marked running a moment after it got carrier (the kernel's link watch runs later,
# at most once a second); until then Quillon would leave it out as having no carrier.
wait_running() {
    local name
    for name in "$@"; do
        for _ in $(seq 100); do
            ip -n "$computer_ns" -o link show dev "$name" | grep -q 'state UP' && continue 2
            sleep 0.05
        done
        die "$name did not come up"
    done
}
running=(lan0)
((noarp_adapter)) && running+=(quiet0)
((second_adapter)) && running+=(nowhere0)
for ((i = 1; i <= decoys; i++)); do running+=("nowhere$i"); done
wait_running "${running[@]}"

[[ -n $device_log ]] || device_log=$work_dir/device.log
: >"$device_log"
# The devices' MACs count up from the first in its last three bytes, as quillon-devsim's do;
# their addresses count up from the suggested one.
device_macs=()
targets=()
first_serial=$((16#$(tr -d ':-' <<<"${device_mac:9}")))
for ((i = 0; i < device_count; i++)); do
    serial=$((first_serial + i))
    device_macs+=("$(printf '%s-%02X-%02X-%02X' "$(tr ':a-f' '-A-F' <<<"${device_mac:0:8}")" \
        $((serial >> 16 & 255)) $((serial >> 8 & 255)) $((serial & 255)))")
    targets+=("192.0.2.$((${suggested_target##*.} + i))")
done
batch_list=$work_dir/devices.csv
{
    echo "mac,ip"
    for ((i = 0; i < device_count; i++)); do
        echo "${device_macs[i]},${targets[i]}"
    done
} >"$batch_list"

ip netns exec "$device_ns" "$devsim" --mac "$device_mac" --devices "$device_count" \
    "${device_opts[@]}" wire0 \
    >>"$device_log" 2>&1 &
device_pid=$!
if [[ $device_log == "$work_dir/device.log" ]] && ! ((quiet)); then
    tail -n +1 -f "$device_log" >&2 &
    tail_pid=$!
fi
for _ in $(seq 100); do
    grep -q 'listening on' "$device_log" && break
    kill -0 "$device_pid" 2>/dev/null || die "the simulated device did not start: $(cat "$device_log")"
    sleep 0.05
done
grep -q 'listening on' "$device_log" || die "the simulated device did not start in time"

if ((device_count == 1)); then
    say "computer namespace $computer_ns, device $device_mac on the wire of lan0;" \
        "try address $suggested_target"
else
    say "computer namespace $computer_ns, devices ${device_macs[0]} to ${device_macs[-1]}" \
        "on the wire of lan0; try addresses ${targets[0]} to ${targets[-1]}, listed in" \
        "\$QUILLON_LAB_BATCH"
fi
export QUILLON_LAB_TARGET=$suggested_target
export QUILLON_LAB_DEVICE_MAC=$device_mac
export QUILLON_LAB_COMPUTER_NS=$computer_ns
export QUILLON_LAB_DEVICE_NS=$device_ns
export QUILLON_LAB_DEVICE_MACS="${device_macs[*]}"
export QUILLON_LAB_TARGETS="${targets[*]}"
export QUILLON_LAB_BATCH=$batch_list
status=0
# The computer gets a /run/quillon of its own (ip netns exec gives the command a mount namespace
# of its own): root's journal there is the lab's alone, and no run elsewhere on this
# machine reads or judges its records, nor the lab's runs theirs.
mkdir -p /run/quillon
# shellcheck disable=SC2016
ip netns exec "$computer_ns" sh -c \
    'mount -t tmpfs -o mode=0700,size=1m quillon-lab /run/quillon && exec "$@"' sh "$@" ||
    status=$?
exit "$status"
