#!/usr/bin/env bash
# The private Wine prefix of a Windows build tree (<build>/wineprefix):
#
#   scripts/wine-prefix.sh start <build>   create it on first use, start its server for good
#                                          (wineserver -p) and boot it (wineboot)
#   scripts/wine-prefix.sh stop <build>    stop its server and every Wine process of it
#   scripts/wine-prefix.sh runnable <build>  exit 0 when this machine can run the build's
#                                          programs; otherwise say why and exit 1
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

# Whether this machine can run the build's programs, found by running the build's Wine loader
# (wine-bin/wine) rather than by looking for files: a kernel built without 32-bit support has
# the 32-bit loader installed and still refuses to start it. Prints the reason when it cannot.
runnable() {
    local loader error
    loader=$(sed -n "s/^WINELOADER='\(.*\)'$/\1/p" "$build/wine-bin/wine" 2>/dev/null)
    if [[ -z $loader || ! -e $loader ]]; then
        if [[ $WINEARCH == win32 ]]; then
            echo "Wine's 32-bit half (wine32:i386) is not installed"
        else
            echo "Wine (wine64) is not installed"
        fi
        return 1
    fi
    if ! error=$("$build/wine-bin/wine" --version 2>&1 >/dev/null </dev/null); then
        if [[ $WINEARCH == win32 ]]; then
            echo "this kernel does not run 32-bit programs (${error##*: })"
        else
            echo "Wine's loader does not start here (${error##*: })"
        fi
        return 1
    fi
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
    if ! why=$(runnable); then
        echo "wine-prefix: this machine cannot run $WINEARCH programs: $why" >&2
        exit 1
    fi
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
    # A server left running by an earlier start that was never stopped would refuse a second
    # one: it is stopped first, so that a start always leaves one server, started here.
    inside wineserver -k 2>/dev/null || true
    inside wineserver -w 2>/dev/null || true
    # Detached from the caller's output: the server and the services outlive this script.
    if ! inside wineserver -p </dev/null >>"$log" 2>&1; then
        echo "wine-prefix: the prefix's server did not start; see $log" >&2
        exit 1
    fi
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
