#!/usr/bin/env bash
# The window once through a whole assignment under Wine, on a virtual X server, driven with
# xdotool like a technician: click into the first MAC field, type the MAC address and the
# wanted address, press Enter, and read the status list. Runs inside the computer's namespace
# of scripts/lab.sh, with its simulated device on the wire:
#
#   scripts/lab.sh --devsim <quillon-devsim> -- window_in_lab.sh <Windows build> <Linux tools> [screenshot.xwd]
#
# Checks a MAC typed with colons, the status lines, the cleared MAC fields, that Ctrl+C in the
# status list copies its lines, that the device now answers at its new address, that no ARP
# entry and no route are left, that a MAC pasted into the first field fills all six, and that
# unchecking the adapter in the system menu's Adapters submenu leaves it out of the next run.
# With a third argument, the screen is
# saved there (xwd) once the run is complete, and the window's rectangle in <that>.rect.
set -euo pipefail

name=window_in_lab
build=$(cd "$1" && pwd)
tools=$(cd "$2" && pwd)
screenshot=${3:-}
readonly target=${QUILLON_LAB_TARGET:-192.0.2.50}
. "$(dirname "$0")/window_lab.sh"

open_window
# Typed as people write it, with colons: each MAC field takes the hex digits, skips the colons
# and moves on when full, the last one to the IP address control, whose fields move on when
# full too.
xdotool type --delay 60 "${mac//-/:}"
xdotool type --delay 60 "${target//./ }"
xdotool key Return

for _ in $(seq 200); do
    # The last line of a run that completed: the device asked again after the clean-up.
    probe lines "$caption" "$status_list" | grep -q -- "^        \(Confirmed\|Not confirmed\|Conflict\): " && break
    sleep 0.1
done
lines=$(probe lines "$caption" "$status_list")
expected="$(complete_lines "$mac" "$target")
        Confirmed: the device answers at $target on its own"
[[ $lines == "$expected" ]] || fail "status list:
$lines
expected:
$expected"
for field in $mac_fields; do
    [[ -z $(probe text "$caption" "$field") ]] || fail "MAC field $field not cleared"
done

# Ctrl+C in the clicked status list copies every line of it, for a ticket.
read -r list_left list_top list_right list_bottom < <(probe rect "$caption" "$status_list")
xdotool mousemove $(((list_left + list_right) / 2)) $(((list_top + list_bottom) / 2)) click 1
xdotool key ctrl+c
for _ in $(seq 100); do
    [[ $(probe clipboard - 0) == "$expected" ]] && break
    sleep 0.1
done
[[ $(probe clipboard - 0) == "$expected" ]] || fail "Ctrl+C in the status list copied:
$(probe clipboard - 0)
expected:
$expected"
if [[ -n $screenshot ]]; then
    xwd -root -silent >"$screenshot"
    probe rect "$caption" 0 >"$screenshot.rect"
fi

ping -c 1 -W 1 "$target" >/dev/null || fail "the device does not answer at $target"
if ip neigh show "$target" | grep -q PERMANENT; then fail "a static ARP entry is left"; fi
[[ -z $(ip route show "$target/32") ]] || fail "a host route is left"

# The system menu's last entry is About: it opens the About box, whose OK closes it again.
open_system_menu
choose_in_menu Up Return
probe wait "About Ostrel Quillon" 10 || fail "the system menu's last entry did not open the About box"
xdotool key Return
probe gone "About Ostrel Quillon" 10 || fail "OK did not close the About box"

# The Adapters submenu stands before Find devices... and About and lists the one adapter of the
# lab, checked: the run above went through it. Unchecked, it is left out: a run for another
# address checks that nothing answers there and then has no adapter to try.
open_system_menu
choose_in_menu Up Up Up Right Return
readonly second=192.0.2.51
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
# Pasted as a switch shows it: the fields fill from the first on, and the focus moves on with
# them to the IP address control.
probe clip "0251.0000.0001" 0 || fail "the clipboard took no text"
xdotool key ctrl+v
wait_for_fields "$mac" "the pasted MAC"
xdotool type --delay 60 "${second//./ }"
xdotool key Return
probe wait quillon 30 || fail "no box after the run without an adapter"
lines=$(probe lines "$caption" "$status_list")
expected_end="Checking for an existing IP at: $second
Seting Failed !"
[[ $lines == *"
$expected_end" ]] || fail "status list after unchecking the adapter:
$lines
expected to end with:
$expected_end"
xdotool key Return
probe gone quillon 10 || fail "OK did not close the box"

# Find devices..., between the Adapters submenu and About, opens the device window. Its sweep
# finds the device at the address it now holds, from the system's neighbour table (the
# adapter left out above is the main dialog's choice, not the search's), then it listens on
# UDP port 67. The keys alone pick it: Tab to the list, Home, Enter (Use, the default
# button); the main dialog takes its MAC.
readonly devices="Find devices" device_state=1032
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
probe clip "0a1b.2c3d.4e5f" 0 || fail "the clipboard took no text"
xdotool key ctrl+v
open_system_menu
choose_in_menu Up Up Return
probe wait "$devices" 10 || fail "Find devices... opened no device window"
for _ in $(seq 300); do
    state=$(probe text "$devices" "$device_state")
    [[ $state == "Listening: 1 device heard;"* ]] && break
    sleep 0.1
done
[[ $state == "Listening: 1 device heard;"* ]] || fail "the device window found: $state"
[[ $(fields) != "$mac" ]] || fail "the MAC fields still held the device's MAC before Use"
xdotool key Tab Home Return
wait_for_fields "$mac" "Use in the device window"

close_window
echo "window_in_lab: the window set $target on $mac and left nothing behind"
