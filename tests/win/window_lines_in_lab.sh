#!/usr/bin/env bash
# The window's status list under Wine for what the check and the confirmation find, in a lab of
# scripts/lab.sh with its simulated device, on a virtual X server, typed into with xdotool:
#
#   scripts/lab.sh [lab options] -- window_lines_in_lab.sh <case> <Windows build> <Linux tools>
#
# Cases (each needs the lab options named):
#   holder       another host holds 192.0.2.77 and ignores echoes, answering ARP only
#                (--in-use 192.0.2.77 --in-use-mac 02-77-00-00-00-07 --in-use-ignores-echoes):
#                the line naming it by its ARP answer, then "already in used" with its box
#   already-set  the device already has 192.0.2.50 (--device-opt --address --device-opt
#                192.0.2.50): "is already the address of", no box, the fields cleared
#   unconfirmed  the device answers echoes sent to its MAC but never ARP (--device-opt
#                --no-arp): COMPLETE, then "Not confirmed"
# Each checks the whole status list and that no static ARP entry and no host route is left.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
build=$(cd "$2" && pwd)
tools=$(cd "$3" && pwd)
readonly caption="Ostrel Quillon"
readonly mac=02-51-00-00-00-01

if [[ ${QUILLON_WINDOW_STEPS:-} != 1 ]]; then
    # A virtual X server of this namespace's own, on the first free display.
    work=$(mktemp -d /tmp/quillon-window-lines.XXXXXX)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || { echo "window_lines_in_lab: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(cat "$work/display")
    QUILLON_WINDOW_STEPS=1 "$here/private_prefix.sh" "$build" --relay "$tools" -- "$0" "$@"
    exit
fi

probe() {
    wine "$build/tests/window_probe.exe" "$@" | tr -d '\r'
}
fail() {
    echo "window_lines_in_lab $case_name: $*" >&2
    echo "--- status list"
    probe lines "$caption" 1007 || true
    exit 1
}

box=
case $case_name in
holder)
    target=192.0.2.77
    last="[$target] is already in used"
    expected="Ready!
Checking for an existing IP at: $target
    - $target answers ARP from 02-77-00-00-00-07 but not echo requests
$last"
    box=yes
    ;;
already-set)
    target=192.0.2.50
    last="$target is already the address of $mac"
    expected="Ready!
Checking for an existing IP at: $target
$last"
    ;;
unconfirmed)
    target=192.0.2.50
    last="        Not confirmed: the device answered only through the static entry and may not keep the address"
    expected="Ready!
Checking for an existing IP at: $target
Using Ethernet adapter: 192.0.2.1
    - Assigning target IP address
    - Verifying target IP address
    - COMPLETE
        MAC: $mac
        IP: $target
$last"
    ;;
*)
    echo "window_lines_in_lab: unknown case $case_name" >&2
    exit 2
    ;;
esac

# The window in a Wine desktop of its own: Wine draws the frames, and keys reach it once the
# desktop has the X focus.
export QUILLON_PROBE_DESKTOP=Quillon
wine explorer /desktop=$QUILLON_PROBE_DESKTOP,800x600 "$build/bin/quillon.exe" &
window=$!
probe wait "$caption" 60 || fail "the window did not come up"
read -r left top right bottom < <(probe rect "$caption" 1016)
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
xdotool type --delay 60 "${mac//-/}"
xdotool type --delay 60 "${target//./ }"
xdotool key Return

# An alert's box comes up over the window; its OK closes it.
if [[ -n $box ]]; then
    probe wait quillon 60 || fail "no box"
    xdotool key Return
    probe gone quillon 10 || fail "OK did not close the box"
fi
for _ in $(seq 300); do
    [[ $(probe lines "$caption" 1007 | tail -n 1) == "$last" ]] && break
    sleep 0.1
done
lines=$(probe lines "$caption" 1007)
[[ $lines == "$expected" ]] || fail "status list:
$lines
expected:
$expected"
if [[ $case_name == already-set ]]; then
    for field in 1016 1018 1019 1020 1021 1022; do
        [[ -z $(probe text "$caption" "$field") ]] || fail "MAC field $field not cleared"
    done
fi
if ip neigh show "$target" | grep -q PERMANENT; then fail "a static ARP entry is left"; fi
[[ -z $(ip route show "$target/32") ]] || fail "a host route is left"

# Leaving: Esc asks, and Y answers yes.
xdotool key Escape
sleep 1
xdotool key y
for _ in $(seq 100); do
    kill -0 "$window" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$window" 2>/dev/null || fail "the window did not close"
echo "window_lines_in_lab $case_name: as expected"
