#!/usr/bin/env bash
# Runs the Windows echo binding's test program under Wine in two network namespaces of its
# own, then checks every echo request it put on the wire:
#
#   icmp_in_netns.sh <Windows build dir> <test program>
#
# The computer's namespace holds 198.51.100.1/24 on a veth wire to the peer's 198.51.100.2
# (MAC 02:00:00:00:00:02); 198.51.100.9 is a static neighbour nobody answers for (MAC
# 02:00:00:00:00:99), 198.51.100.8 a stale one (MAC 02:00:00:00:00:08); 198.51.100.50 has a
# host route onto the wire; 203.0.113.0/24 is routed through the peer, which answers for it
# with ICMP "host unreachable"; the peer's 198.51.100.3 refuses echoes with an ICMP "network
# unreachable" sent from that address itself; 198.51.100.77 is on the link with nobody there,
# which the computer itself reports unreachable once ARP gives up.
# The program runs with a private prefix booted inside the computer's namespace
# (private_prefix.sh), so Wine's echoes leave from there and nowhere else. tcpdump on the
# peer's end records the requests: each must carry time to live 30, type of service 0 and
# 32 bytes of 0x45. (Not the don't-fragment flag: Wine sends through a Linux socket, which sets
# it for path MTU discovery whatever the program asks; that the program asks for none, the
# echo probe's unit tests show.) Exit 77: skipped (not root, or a tool missing).
set -euo pipefail

skip() {
    echo "skipped: $*"
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "needs root to create network namespaces"
for tool in ip tcpdump wine; do
    command -v "$tool" >/dev/null || skip "needs $tool"
done

build=$(cd "$1" && pwd)
program=$2
here=$(cd "$(dirname "$0")" && pwd)
tag=qicmp-$$
pc=$tag-pc
peer=$tag-peer
work=$(mktemp -d "/tmp/$tag.XXXXXX")
capture_pid=

cleanup() {
    local status=$?
    [[ -z $capture_pid ]] || kill "$capture_pid" 2>/dev/null || true
    [[ -z $capture_pid ]] || wait "$capture_pid" 2>/dev/null || true
    ip netns del "$pc" 2>/dev/null || true
    ip netns del "$peer" 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$pc"
ip netns add "$peer"
ip -n "$pc" link set lo up
ip -n "$peer" link set lo up
ip -n "$pc" link add q0 type veth peer name q1 netns "$peer"
ip -n "$pc" addr add 198.51.100.1/24 dev q0
ip -n "$peer" addr add 198.51.100.2/24 dev q1
ip -n "$peer" link set q1 address 02:00:00:00:00:02
ip -n "$pc" link set q0 up
ip -n "$peer" link set q1 up
ip -n "$pc" neigh add 198.51.100.9 lladdr 02:00:00:00:00:99 dev q0 nud permanent
ip -n "$pc" route add 203.0.113.0/24 via 198.51.100.2
ip -n "$pc" route add 198.51.100.50/32 dev q0
ip -n "$pc" neigh add 198.51.100.8 lladdr 02:00:00:00:00:08 dev q0 nud stale
ip netns exec "$peer" sysctl -qw net.ipv4.ip_forward=1
ip -n "$peer" route add unreachable 203.0.113.0/24
# Echoes to .3 meet an "unreachable" rule ahead of the local table (ARP is no ICMP and still
# gets its answer); errors to the computer leave from .3.
ip -n "$peer" addr add 198.51.100.3/24 dev q1
ip -n "$peer" rule add pref 100 lookup local
ip -n "$peer" rule del pref 0
ip -n "$peer" rule add pref 10 iif q1 to 198.51.100.3 ipproto icmp unreachable
ip -n "$peer" route add 198.51.100.1/32 dev q1 src 198.51.100.3

# The kernel marks a veth end operational a moment after it came up (its link watch runs at
# most once a second); until then echoes fail at once. Wait for both ends.
for _ in $(seq 100); do
    ip -n "$pc" link show dev q0 | grep -q "state UP" &&
        ip -n "$peer" link show dev q1 | grep -q "state UP" && break
    sleep 0.05
done

ip netns exec "$peer" tcpdump -i q1 -n -U -w "$work/wire.pcap" icmp 2>"$work/tcpdump.log" &
capture_pid=$!
for _ in $(seq 50); do
    grep -q "listening on" "$work/tcpdump.log" && break
    sleep 0.1
done

set +e
QUILLON_ECHO_LAB=1 ip netns exec "$pc" "$here/private_prefix.sh" "$build" -- wine "$program"
status=$?
set -e
sleep 0.2
kill "$capture_pid"
wait "$capture_pid" 2>/dev/null || true
capture_pid=
((status == 0)) || exit "$status"

# Every echo request: the IP header's fields as tcpdump names them, and the payload bytes
# behind the 20-byte IP and 8-byte ICMP headers.
tcpdump -r "$work/wire.pcap" -n -v -x 'icmp[icmptype] == icmp-echo' 2>/dev/null | awk '
    function check() {
        if (header == "") return
        count++
        payload = substr(hex, 2 * 28 + 1)
        if (header !~ /tos 0x0,/ || header !~ /ttl 30,/ || header !~ /length 60\)/ ||
            payload != expected) {
            bad++
            print "unexpected echo request: " header " payload " payload
        }
    }
    BEGIN { for (i = 0; i < 32; i++) expected = expected "45" }
    /^[0-9]/ { check(); header = $0; hex = ""; next }
    /0x[0-9a-f]+:/ { line = $0; sub(/^[ \t]*0x[0-9a-f]+:[ \t]*/, "", line); gsub(/ /, "", line); hex = hex line }
    END {
        check()
        if (count == 0) { print "no echo request on the wire"; exit 1 }
        if (bad > 0) exit 1
        print count " echo requests on the wire, each with ttl 30, tos 0 and 32 x 0x45"
    }'
