#!/usr/bin/env bash
# quillon-cli.exe under Wine against the simulated device, in a lab of its own:
#
#   cli_in_lab.sh <case> <Windows build> <Linux build>
#
# Cases: assigns (the device takes the address), in-use (a second host already holds it),
# no-answer (the device never answers), killed (a run killed without warning once its try has
# added the ARP entry and the route, then a run again: its start removes what the killed one
# left), refused (the broadcast address of the computer's adapter, which the adapter list's
# prefix gives away, is refused before anything runs), foreign (an administrator's static
# entry for the address, which outlives the run), raced (a first run for the address is held
# still once its try has added the ARP entry and the route; a second one leaves the address to
# it, changing nothing, and the first then ends as it would have alone), discover (--discover
# lists a host of the adapter's subnet). Each checks the exit status, every line of
# standard output and standard error of the (last) run, and that neither a static ARP entry
# (but the administrator's) nor a host route is left.
# The Linux build gives quillon-devsim and the arp and route tools that the relay standing in
# for ARP.EXE and ROUTE.EXE runs. Exit 77: skipped (not root).
set -euo pipefail

[[ $(id -u) -eq 0 ]] || { echo "skipped: needs root to create network namespaces"; exit 77; }
case_name=$1
build=$(cd "$2" && pwd)
linux=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=lab_lines.sh
. "$here/lab_lines.sh"
readonly mac=02-51-00-00-00-01
target=192.0.2.50
lab_options=()
args=() # quillon-cli.exe's arguments; empty: the device's MAC and the case's target

case $case_name in
assigns)
    status=0
    expected="$(complete_lines "$mac" "$target")
        Confirmed: the device answers at $target on its own"
    warnings=
    ;;
in-use)
    target=192.0.2.77
    holder=02-51-00-00-00-77
    lab_options=(--in-use "$target" --in-use-mac "$holder")
    status=1
    expected="Ready!
Checking for an existing IP at: $target
[$target] is already in used
  Next: the host $holder answers at $target: choose a free address, or take that host off first"
    warnings="warning: [$target] is already in used"
    ;;
no-answer)
    lab_options=(--device-opt --silent)
    status=1
    expected=$(failed_lines "$mac" "$target")
    warnings="warning: Seting Failed !"
    ;;
foreign)
    # An administrator's static entry for the address: every deletion leaves it, the try's
    # addition does not overwrite it, and the run says so each time.
    stays="    - arp: $target has a static entry on lan0 that Quillon did not make; it stays"
    status=1
    expected="Ready!
Checking for an existing IP at: $target
$stays
Using Ethernet adapter: 192.0.2.1
    - Assigning target IP address
    - arp: The ARP entry addition was refused: $target has a static entry on lan0 that Quillon did not make
    - Verifying target IP address
    - SETTING FAILED
$stays
Seting Failed !
  Next: check that the device $mac is on, waits for an address and is cabled to the network of 192.0.2.1, and that its MAC is the one on its label"
    warnings="warning: Seting Failed !"
    ;;
refused)
    target=192.0.2.255
    status=2
    expected=
    warnings="quillon-cli: no device can hold that address: $target is the broadcast address of 192.0.2.0/24"
    ;;
killed)
    lab_options=(--device-opt --silent)
    status=1
    expected="Removed the ARP entry and route left for $target by an interrupted run
$(failed_lines "$mac" "$target")"
    warnings="warning: Seting Failed !"
    ;;
discover)
    # Lists the host that holds an address, found by the sweep though it ignores echoes; the
    # device, still waiting for its address, cannot be found so, nor heard by quillon-cli on
    # Windows.
    holder=02-51-00-00-00-77
    lab_options=(--in-use 192.0.2.77 --in-use-mac "$holder" --in-use-ignores-echoes)
    args=(--discover)
    status=0
    expected="MAC                ADDRESS          ADAPTER   HEARD             HOST NAME         MAKER
$holder  192.0.2.77       lan0      sweep             -                 (locally administered)
1 device found"
    warnings="Sweeping 192.0.2.0/24 on lan0
note: a sweep finds the devices that answer at an address; a device still without one is not listed
note: devices without an address are heard on Windows only by the window's Find devices..., which listens for their DHCP requests"
    ;;
raced)
    lab_options=(--device-opt --silent)
    status=1
    expected="Ready!
Another run is setting $target; this run changed nothing"
    warnings="warning: Another run is setting $target; this run changed nothing"
    ;;
*)
    echo "cli_in_lab: unknown case $case_name" >&2
    exit 2
    ;;
esac

((${#args[@]})) || args=("$mac" "$target")

work=$(mktemp -d /tmp/quillon-cli-lab.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The runs, in the lab's computer with the private prefix: with "killed" and "raced", a first
# run is killed, or held still, once the kernel shows its try's ARP entry and route (the probe
# then lasts 3 s); a held run goes on once the second one has ended.
runs='
    work=$1; target=$2; shift 2
    if [[ $case_name == foreign ]]; then
        ip neigh replace "$target" lladdr 02:00:00:00:00:99 dev lan0 nud permanent
    fi
    if [[ $case_name == killed || $case_name == raced ]]; then
        "$@" >"$work/first.out" 2>&1 & run=$!
        for _ in $(seq 200); do
            [[ -n $(ip -4 neigh show "$target" nud permanent) && -n $(ip -4 route show "$target") ]] && break
            sleep 0.05
        done
        ip -4 neigh show "$target" nud permanent >"$work/neigh-first"
        ip -4 route show "$target" >"$work/route-first"
        if [[ $case_name == killed ]]; then
            kill -KILL "$run"
            { wait "$run"; } 2>/dev/null || true # no word of the kill on standard error
        else
            kill -STOP "$run"
        fi
    fi
    "$@"; status=$?
    if [[ $case_name == raced ]]; then
        ip -4 neigh show "$target" nud permanent >"$work/neigh-second"
        ip -4 route show "$target" >"$work/route-second"
        kill -CONT "$run"
        wait "$run"; echo $? >"$work/first.status"
    fi
    exit $status'
# Inside the lab: the runs, then the tables as they left them.
"$repo/scripts/lab.sh" --quiet --devsim "$linux/bin/quillon-devsim" --device-log "$work/device.log" \
    "${lab_options[@]}" -- bash -c '
        work=$1; target=$2; shift 2
        "$@" >"$work/stdout" 2>"$work/stderr"
        echo $? >"$work/status"
        ip -4 neigh show nud permanent >"$work/permanent-after"
        ip -4 route show table all >"$work/route-after"' \
    bash "$work" "$target" \
    "$here/private_prefix.sh" "$build" --relay "$linux/libexec/quillon" -- \
    env case_name="$case_name" bash -c "$runs" bash "$work" "$target" \
    wine "$build/bin/quillon-cli.exe" "${args[@]}"

fail() {
    echo "cli_in_lab $case_name: $*" >&2
    echo "--- stdout"; cat "$work/stdout"
    echo "--- stderr"; cat "$work/stderr"
    echo "--- device"; cat "$work/device.log" 2>/dev/null || true
    exit 1
}
if [[ $case_name == killed || $case_name == raced ]]; then
    [[ -s $work/neigh-first && -s $work/route-first ]] ||
        fail "the first run's try had not added its ARP entry and route"
fi
if [[ $case_name == raced ]]; then
    cmp -s "$work/neigh-first" "$work/neigh-second" && cmp -s "$work/route-first" "$work/route-second" ||
        fail "the second run changed the first one's ARP entry or route"
    [[ $(cat "$work/first.status") == 1 ]] && tr -d '\r' <"$work/first.out" | grep -qx "Seting Failed !" ||
        fail "the first run did not end as alone: status $(cat "$work/first.status"), output
$(cat "$work/first.out")"
fi
# Windows programs end their lines with CR LF.
out=$(tr -d '\r' <"$work/stdout")
err=$(tr -d '\r' <"$work/stderr")
[[ $(cat "$work/status") == "$status" ]] || fail "exit status $(cat "$work/status"), expected $status"
[[ $out == "$expected" ]] || fail "standard output differs; expected:
$expected"
[[ $err == "$warnings" ]] || fail "standard error differs; expected:
$warnings"
if [[ $case_name == foreign ]]; then
    grep -q "^$target dev lan0 lladdr 02:00:00:00:00:99 PERMANENT" "$work/permanent-after" ||
        fail "the administrator's static entry is gone"
elif grep -q "^$target " "$work/permanent-after"; then
    fail "a static ARP entry is left"
fi
if grep -q "^$target " "$work/route-after"; then fail "a host route is left"; fi
echo "cli_in_lab $case_name: as expected"
