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
#   closing      the device never answers (--device-opt --silent): Esc during the try, once its
#                ARP entry and route are in the tables, and Yes to the exit question: the run
#                stops after its clean-up and the window closes
# Each checks the whole status list (but closing, whose window is gone) and that no static ARP
# entry and no host route is left.
set -euo pipefail

name=window_lines_in_lab
case_name=$1
build=$(cd "$2" && pwd)
tools=$(cd "$3" && pwd)
. "$(dirname "$0")/window_lab.sh"

box=
case $case_name in
holder)
    target=192.0.2.77
    last="  Next: the host 02-77-00-00-00-07 answers at $target: choose a free address, or take that host off first"
    expected="Ready!
Checking for an existing IP at: $target
    - $target answers ARP from 02-77-00-00-00-07 but not echo requests
[$target] is already in used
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
    expected="$(complete_lines "$mac" "$target")
$last"
    ;;
closing)
    target=192.0.2.50
    ;;
*)
    echo "window_lines_in_lab: unknown case $case_name" >&2
    exit 2
    ;;
esac

open_window
xdotool type --delay 60 "${mac//-/}"
xdotool type --delay 60 "${target//./ }"
xdotool key Return

if [[ $case_name == closing ]]; then
    for _ in $(seq 300); do
        ip neigh show "$target" | grep -q PERMANENT && [[ -n $(ip route show "$target/32") ]] && break
        sleep 0.1
    done
    ip neigh show "$target" | grep -q PERMANENT || fail "the try added no static ARP entry"
    close_window # waits until the run has cleaned up and the window's process has ended
    if ip neigh show "$target" | grep -q PERMANENT; then fail "a static ARP entry is left"; fi
    [[ -z $(ip route show "$target/32") ]] || fail "a host route is left"
    echo "$name $case_name: as expected"
    exit 0
fi

# An alert's box comes up over the window; its OK closes it.
if [[ -n $box ]]; then
    probe wait quillon 60 || fail "no box"
    xdotool key Return
    probe gone quillon 10 || fail "OK did not close the box"
fi
for _ in $(seq 300); do
    [[ $(probe lines "$caption" "$status_list" | tail -n 1) == "$last" ]] && break
    sleep 0.1
done
lines=$(probe lines "$caption" "$status_list")
[[ $lines == "$expected" ]] || fail "status list:
$lines
expected:
$expected"
if [[ $case_name == already-set ]]; then
    for field in $mac_fields; do
        [[ -z $(probe text "$caption" "$field") ]] || fail "MAC field $field not cleared"
    done
fi
if ip neigh show "$target" | grep -q PERMANENT; then fail "a static ARP entry is left"; fi
[[ -z $(ip route show "$target/32") ]] || fail "a host route is left"

close_window
echo "$name $case_name: as expected"
