#!/usr/bin/env bash
# The private Wine prefix of a Windows build tree (<build>/wineprefix):
#
#   scripts/wine-prefix.sh start <build>   create it on first use, start its server for good
#                                          (wineserver -p) and boot it (wineboot)
#   scripts/wine-prefix.sh stop <build>    stop its server and every Wine process of it
#   scripts/wine-prefix.sh runnable <build>  exit 0 when this machine can run the build's
#                                          programs (32-bit ones need the wine32 package)
#
# Started once before ctest, the tests start in a fraction of a second each, and no Wine
# background process is started by a test (where it would hold ctest's output pipe open).
#
# As root, the server and its background services run in a network namespace of their own
# with nothing but loopback: Wine sends echo requests from those services, so an echo that a
# test sends by mistake cannot leave the machine. Tests that need a network make a prefix of
# their own inside their own namespace (tests/win/wine_in_netns.sh).
set -euo pipefail

action=${1:?usage: wine-prefix.sh start|stop|runnable <build dir>}
build=$(cd "${2:?usage: wine-prefix.sh start|stop|runnable <build dir>}" && pwd)
[[ -f $build/wine-env.sh ]] || { echo "wine-prefix: $build is not a Windows build tree" >&2; exit 2; }
# shellcheck source=/dev/null
. "$build/wine-env.sh"
netns_file=$WINEPREFIX.netns

runnable() {
    command -v wine >/dev/null || return 1
    # Debian's 32-bit Wine loader comes with wine32:i386.
    [[ $WINEARCH != win32 ]] || [[ -x /usr/lib/wine/wine ]]
}

inside() { # runs "$@" in the prefix's namespace, when it has one
    if [[ -s $netns_file ]]; then
        ip netns exec "$(cat "$netns_file")" "$@"
    else
        "$@"
    fi
}

case $action in
runnable)
    runnable
    ;;
start)
    runnable || { echo "wine-prefix: this machine cannot run $WINEARCH programs" >&2; exit 1; }
    mkdir -p "$WINEPREFIX"
    # A namespace named by an earlier run that did not stop is gone by now.
    if [[ -s $netns_file ]] && ! ip netns list 2>/dev/null | grep -qw "$(cat "$netns_file")"; then
        rm -f "$netns_file"
    fi
    if [[ ! -s $netns_file && $(id -u) -eq 0 ]] && command -v ip >/dev/null; then
        name=quillon-wine-$$
        if ip netns add "$name" 2>/dev/null; then
            ip -n "$name" link set lo up
            echo "$name" >"$netns_file"
        fi
    fi
    log=$build/wine-prefix.log
    # Created (or brought up to date) and shut down once, so that its registry is on disk for
    # the copies tests make (tests/win/private_prefix.sh): a running server writes it late.
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        if ! inside wine wineboot </dev/null >>"$log" 2>&1; then
            echo "wine-prefix: creating $WINEPREFIX failed; see $log" >&2
            exit 1
        fi
        inside wineserver -w
    fi
    # Detached from the caller's output: the server and the services outlive this script.
    inside wineserver -p </dev/null >>"$log" 2>&1
    if ! inside wine wineboot </dev/null >>"$log" 2>&1; then
        echo "wine-prefix: wineboot failed; see $log" >&2
        exit 1
    fi
    ;;
stop)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [[ -s $netns_file ]]; then
        ip netns del "$(cat "$netns_file")" 2>/dev/null || true
        rm -f "$netns_file"
    fi
    ;;
*)
    echo "wine-prefix: unknown action $action" >&2
    exit 2
    ;;
esac
