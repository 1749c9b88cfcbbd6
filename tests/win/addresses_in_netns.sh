#!/usr/bin/env bash
# Runs the Windows address list's test program under Wine in a network namespace of known
# interfaces, with a prefix booted there (Wine reads the addresses from its background
# services): addresses_in_netns.sh <Windows build dir> <test program>
#
#   lo   127.0.0.1                                    loopback: left out
#   a0   10.1.0.1/24, 10.1.0.2/24 (secondary)         up
#   a1   10.2.0.1/24                                  down: left out
#   a2   10.3.0.1/24 to 10.3.0.4/24                   up
#   t0   10.4.0.1/24                                  a VPN's tun device, no client: left out
#
# a0 to a2 are each one end of a veth pair whose other end stays in the namespace without an
# address.
# Exit 77: skipped (not root, or a tool missing).
set -euo pipefail

[[ $(id -u) -eq 0 ]] || { echo "skipped: needs root to create network namespaces"; exit 77; }
command -v ip >/dev/null || { echo "skipped: needs ip"; exit 77; }
build=$(cd "$1" && pwd)
program=$2
here=$(cd "$(dirname "$0")" && pwd)
ns=qaddr-$$
trap 'ip netns del "$ns" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

ip netns add "$ns"
ip -n "$ns" link set lo up
for i in 0 1 2; do
    ip -n "$ns" link add "a$i" type veth peer name "b$i"
done
ip -n "$ns" addr add 10.1.0.1/24 dev a0
ip -n "$ns" addr add 10.1.0.2/24 dev a0
ip -n "$ns" addr add 10.2.0.1/24 dev a1
for host in 1 2 3 4; do
    ip -n "$ns" addr add "10.3.0.$host/24" dev a2
done
ip -n "$ns" tuntap add t0 mode tun
ip -n "$ns" addr add 10.4.0.1/24 dev t0
for link in a0 b0 a2 b2 t0; do # a1 stays down
    ip -n "$ns" link set "$link" up
done

# The kernel marks a veth end operational a moment after it came up (its link watch runs at
# most once a second): wait for the ends that are up.
for _ in $(seq 100); do
    up=0
    for link in a0 b0 a2 b2; do
        ip -n "$ns" link show dev "$link" | grep -q "state UP" && up=$((up + 1))
    done
    ((up == 4)) && break
    sleep 0.05
done

QUILLON_ADDRESS_LAB=1 ip netns exec "$ns" "$here/private_prefix.sh" "$build" -- wine "$program"
