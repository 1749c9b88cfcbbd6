#!/usr/bin/env bash
# Runs a test program of the Windows build that makes windows (win_device_window_tests.exe)
# where Wine can make them: on a virtual X server, with a private prefix, in a network namespace
# of its own that holds nothing but loopback (a prefix is booted only outside the machine's own
# namespace; the tests send nothing).
#
#   window_tests_on_display.sh <Windows build dir> <test program> [gtest options...]
set -euo pipefail

name=window-tests
build=$(cd "${1:?usage: window_tests_on_display.sh <build> <program> [options...]}" && pwd)
program=${2:?usage: window_tests_on_display.sh <build> <program> [options...]}
shift 2
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: needs root to create a network namespace"
    exit 77
fi
if [[ ${QUILLON_OWN_NAMESPACE:-} != 1 ]]; then
    QUILLON_OWN_NAMESPACE=1 exec unshare --net "$0" "$build" "$program" "$@"
fi
ip link set lo up

# shellcheck source=virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"
start_virtual_display "$name" "$(mktemp -d "/tmp/quillon-$name.XXXXXX")"
"$(dirname "$0")/private_prefix.sh" "$build" -- wine "$build/tests/$program" "$@"
