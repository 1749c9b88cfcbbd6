#!/usr/bin/env bash
# quillon-cli.exe under Wine against the simulated device, in a lab of its own:
#
#   cli_in_lab.sh <case> <Windows build> <Linux build>
#
# Cases: assigns (the device takes the address), in-use (a second host already holds it),
# no-answer (the device never answers). Each checks the exit status, every line of standard
# output and standard error, and that neither a static ARP entry nor a host route is left.
# The Linux build gives quillon-devsim and the arp and route tools that the relay standing in
# for ARP.EXE and ROUTE.EXE runs. Exit 77: skipped (not root).
set -euo pipefail

[[ $(id -u) -eq 0 ]] || { echo "skipped: needs root to create network namespaces"; exit 77; }
case_name=$1
build=$(cd "$2" && pwd)
linux=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
readonly mac=02-51-00-00-00-01
target=192.0.2.50
lab_options=()

case $case_name in
assigns)
    status=0
    expected="Ready!
Checking for an existing IP at: $target
Using Ethernet adapter: 192.0.2.1
    - Assigning target IP address
    - Verifying target IP address
    - COMPLETE
        MAC: $mac
        IP: $target"
    warnings=
    ;;
in-use)
    target=192.0.2.77
    lab_options=(--in-use "$target")
    status=1
    expected="Ready!
Checking for an existing IP at: $target
[$target] is already in used"
    warnings="warning: [$target] is already in used"
    ;;
no-answer)
    lab_options=(--device-opt --silent)
    status=1
    expected="Ready!
Checking for an existing IP at: $target
Using Ethernet adapter: 192.0.2.1
    - Assigning target IP address
    - Verifying target IP address
    - SETTING FAILED
Seting Failed !"
    warnings="warning: Seting Failed !"
    ;;
*)
    echo "cli_in_lab: unknown case $case_name" >&2
    exit 2
    ;;
esac

work=$(mktemp -d /tmp/quillon-cli-lab.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Inside the lab: the run, then the tables as it left them.
"$repo/scripts/lab.sh" --quiet --devsim "$linux/bin/quillon-devsim" --device-log "$work/device.log" \
    "${lab_options[@]}" -- bash -c '
        work=$1; target=$2; shift 2
        "$@" >"$work/stdout" 2>"$work/stderr"
        echo $? >"$work/status"
        ip -4 neigh show nud permanent >"$work/permanent-after"
        ip -4 route show table all >"$work/route-after"' \
    bash "$work" "$target" \
    "$here/private_prefix.sh" "$build" --relay "$linux/libexec/quillon" -- \
    wine "$build/bin/quillon-cli.exe" "$mac" "$target"

fail() {
    echo "cli_in_lab $case_name: $*" >&2
    echo "--- stdout"; cat "$work/stdout"
    echo "--- stderr"; cat "$work/stderr"
    echo "--- device"; cat "$work/device.log" 2>/dev/null || true
    exit 1
}
# Windows programs end their lines with CR LF.
out=$(tr -d '\r' <"$work/stdout")
err=$(tr -d '\r' <"$work/stderr")
[[ $(cat "$work/status") == "$status" ]] || fail "exit status $(cat "$work/status"), expected $status"
[[ $out == "$expected" ]] || fail "standard output differs; expected:
$expected"
[[ $err == "$warnings" ]] || fail "standard error differs; expected:
$warnings"
if grep -q "^$target " "$work/permanent-after"; then fail "a static ARP entry is left"; fi
if grep -q "^$target " "$work/route-after"; then fail "a host route is left"; fi
echo "cli_in_lab $case_name: as expected"
