#!/usr/bin/env bash
# The Win32 device window under Wine, in a lab of scripts/lab.sh, on a virtual X server, driven
# with xdotool: what it finds by the sweep (the system's neighbour table, GetIpNetTable2), what
# it hears on UDP port 67, and what it says when another program holds that port.
#
#   scripts/lab.sh [lab options] -- device_window_in_lab.sh <case> <Windows build> <Linux tools>
#       [screenshot.xwd]
#
# Cases (each needs the lab options named):
#   hears  another host holds 192.0.2.77 and ignores echoes (--in-use 192.0.2.77 --in-use-mac
#          02-51-00-00-00-77 --in-use-ignores-echoes); the device has no address and asks for
#          one by DHCP, naming itself cam-7 (--device-opt --dhcp --device-opt --host-name
#          --device-opt cam-7 --device-opt --step --device-opt 100). The window sweeps, finding
#          the host, then listens and hears the device: two devices, the note on ARP probes,
#          and rows with their addresses (none for the device), how each was heard, the
#          device's host name and the lab's adapter.
#          The device's host name typed into the filter leaves its row alone; Tab, Home and Enter
#          (Use) fill the main dialog's MAC fields with its MAC and the IP field with the
#          subnet's first free address, which Enter (Set) then gives the device.
#          With a file named, the screen is saved there (xwd) once the rows are checked, and the
#          device window's rectangle in <that>.rect.
#   held   the same host; a program of the computer holds UDP port 67, as a DHCP server would:
#          the window sweeps, finds the host and says in its line that the port is in use,
#          without listening.
set -euo pipefail

name=device_window_in_lab
case_name=$1
build=$(cd "$2" && pwd)
tools=$(cd "$3" && pwd)
screenshot=${4:-}
. "$(dirname "$0")/window_lab.sh"

readonly devices="Find devices" device_list=1031 device_state=1032 tab=$'\t'
readonly holder=02-51-00-00-00-77
readonly port_held="UDP port 67 is in use by another program (a DHCP server?), so devices without an address cannot be heard"
readonly probes_unheard="devices that send no DHCP request (ARP probes alone) cannot be heard without a capture driver"

case $case_name in
hears)
    expected_state="Listening: 2 devices heard;"
    ;;
held)
    expected_state="1 device;"
    # A program of this computer's namespace holding the port on every address, until the end.
    holder_program=${tools%/libexec/quillon}/bin/hold_udp_port
    [[ -x $holder_program ]] || fail "no $holder_program in the Linux build"
    ready=$(mktemp /tmp/quillon-held-port.XXXXXX)
    "$holder_program" 67 "$ready" &
    port_holder=$!
    trap 'kill "$port_holder" 2>/dev/null || true; rm -f "$ready"' EXIT
    for _ in $(seq 100); do
        [[ -s $ready ]] && break
        kill -0 "$port_holder" 2>/dev/null || break
        sleep 0.05
    done
    [[ -s $ready ]] || fail "the program meant to hold UDP port 67 did not bind it"
    ;;
*)
    echo "$name: unknown case $case_name" >&2
    exit 2
    ;;
esac

open_window
open_system_menu
choose_in_menu Up Up Return
probe wait "$devices" 10 || fail "Find devices... opened no device window"
state=
for _ in $(seq 300); do
    state=$(probe text "$devices" "$device_state")
    [[ $state == "$expected_state"* ]] && break
    sleep 0.1
done
[[ $state == "$expected_state"* ]] || fail "the device window's line: $state
expected to start with: $expected_state"

if [[ $case_name == held ]]; then
    [[ $state == *"; $port_held"* ]] || fail "the device window's line: $state
does not say: $port_held"
    [[ $state != *Listening* && $state != *"$probes_unheard"* ]] ||
        fail "the device window's line: $state
says it listens though the port is held"
    xdotool key Escape
    probe gone "$devices" 10 || fail "Esc did not close the device window"
    close_window
    echo "$name $case_name: as expected"
    exit 0
fi

[[ $state == *"; $probes_unheard"* ]] || fail "the device window's line: $state
does not say: $probes_unheard"
# The rows, the one heard on port 67 and the one the sweep found, each on the lab's adapter:
# MAC, maker, address, heard by, host name, adapter (then the time, which goes on).
rows=$(probe rows "$devices" "$device_list" | cut -f1-6 | sort)
expected_rows="$mac${tab}(locally administered)${tab}(none)${tab}DHCP discover${tab}cam-7${tab}lan0
$holder${tab}(locally administered)${tab}192.0.2.77${tab}sweep${tab}${tab}lan0"
[[ $rows == "$expected_rows" ]] || fail "the device window's rows:
$rows
expected:
$expected_rows"
if [[ -n $screenshot ]]; then
    xwd -root -silent >"$screenshot"
    probe rect "$devices" 0 >"$screenshot.rect"
fi
# The filter has the focus: the host name leaves the device's row alone, which the keys pick.
xdotool type --delay 60 cam-7
xdotool key Tab Home Return
wait_for_fields "$mac" "Use in the device window"
# The device has no address: the IP field got the subnet's first address that nothing holds
# (192.0.2.1 is the computer's own), which Enter (Set) gives it.
readonly suggested=192.0.2.2
xdotool key Return
for _ in $(seq 300); do
    probe lines "$caption" "$status_list" | grep -q -- "^        \(Confirmed\|Not confirmed\|Conflict\): " && break
    sleep 0.1
done
lines=$(probe lines "$caption" "$status_list")
expected="$(complete_lines "$mac" "$suggested")
        Confirmed: the device answers at $suggested on its own"
[[ $lines == "$expected" ]] || fail "status list after Set with the picked device:
$lines
expected:
$expected"

close_window
echo "$name $case_name: as expected"
