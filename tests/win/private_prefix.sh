#!/usr/bin/env bash
# Runs a command with a private Wine prefix whose server and background services start in the
# caller's network namespace:
#
#   private_prefix.sh <Windows build dir> [--relay <dir of the Linux arp and route>] -- command...
#
# Wine sends echo requests, and reads the computer's addresses, from its background services,
# which run in the namespace where the prefix was booted. The copy of the build's booted prefix
# (hard links: no space, a fraction of a second) is booted here and stopped and removed at the
# end, so the command's echoes stay in this namespace. It refuses to run in the machine's own
# namespace.
#
# With --relay, ARP.EXE and ROUTE.EXE of the copy's system directory are the test relay
# (console_relay.exe of the build), which runs the project's Linux arp and route of that
# directory: Wine's own ARP.EXE is a stub and it has no ROUTE.EXE.
set -euo pipefail

die() {
    echo "private_prefix: $*" >&2
    exit 2
}

build=$(cd "${1:?usage: private_prefix.sh <build> [--relay <dir>] -- command...}" && pwd)
shift
relay_tools=
while (($#)); do
    case $1 in
    --relay) relay_tools=$(cd "$2" && pwd); shift 2 ;;
    --) shift; break ;;
    *) die "unknown option $1" ;;
    esac
done
(($#)) || die "no command"

if [[ $(readlink /proc/self/ns/net) == "$(readlink /proc/1/ns/net)" ]]; then
    die "refusing to boot a Wine prefix in the machine's own network namespace"
fi
# shellcheck source=/dev/null
. "$build/wine-env.sh"
booted=$WINEPREFIX
[[ -f $booted/system.reg ]] || die "$booted is not booted (scripts/wine-prefix.sh start $build)"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-prefix.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
    local status=$?
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Makes the copy of the booted prefix, with the relay in place when asked for.
copy_prefix() {
    cp -al "$booted" "$WINEPREFIX"
    # The registry is rewritten in place of the old files, but copies cost nothing here.
    local hive
    for hive in "$WINEPREFIX"/*.reg; do
        rm -f "$hive"
        cp "$booted/$(basename "$hive")" "$hive"
    done
    if [[ -n $relay_tools ]]; then
        local system=$WINEPREFIX/drive_c/windows/system32 tool
        for tool in arp route; do
            rm -f "$system/$tool.exe" # a hard link into the build's prefix: never write through it
            cp "$build/tests/console_relay.exe" "$system/$tool.exe"
        done
    fi
}

# Starts the copy's server for good and boots the copy; false, with Wine's words and the
# step that failed in the log, when the boot fails.
boot_prefix() {
    local status=0
    wineserver -p </dev/null >>"$work/wine.log" 2>&1 || status=$?
    if ((status != 0)); then
        echo "wineserver -p exited with status $status" >>"$work/wine.log"
        return 1
    fi
    wine wineboot </dev/null >>"$work/wine.log" 2>&1 || status=$?
    if ((status != 0)); then
        echo "wineboot exited with status $status" >>"$work/wine.log"
        return 1
    fi
}

if [[ -n $relay_tools ]]; then
    export WINEDLLOVERRIDES="arp.exe,route.exe=n${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    export QUILLON_RELAY_TOOL_DIR=$relay_tools
    QUILLON_RELAY_SCRIPT=$(cd "$(dirname "$0")" && pwd)/relay_end.sh
    export QUILLON_RELAY_SCRIPT
fi

copy_prefix
# A boot under heavy load has failed, rarely, with Wine unable to start wineboot.exe itself
# ("Application could not be started"). A second boot, from a new copy, is what a person would
# try: it says nothing about the program under test, which has not started yet. The command's
# output is the test's, so a second boot is told in the build's private-prefix.log instead.
if ! boot_prefix; then
    first=$(tail -n 5 "$work/wine.log")
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    : >"$work/wine.log"
    copy_prefix
    boot_prefix || die "wineboot failed twice: $first / $(tail -n 5 "$work/wine.log")"
    printf '%s: the first boot failed (%s); the second booted\n' "$(date -u +%FT%TZ)" \
        "${first//$'\n'/ \/ }" >>"$build/private-prefix.log"
fi
"$@"
