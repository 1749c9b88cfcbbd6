# The part the window's Wine lab scripts share (window_in_lab.sh, window_lines_in_lab.sh),
# sourced (with no arguments, so that it sees theirs) once they have set `name` (for messages),
# `build` (the Windows build) and `tools` (the Linux tools), and before they drive the window:
#   - the first time through, it starts a virtual X server of this namespace's own, then runs
#     the sourcing script again, with the same arguments, inside a private Wine prefix of the
#     namespace with the tool relay, and exits with its status;
#   - the second time, it gives the script what driving the window takes.

# shellcheck source=lab_lines.sh
. "$(dirname "${BASH_SOURCE[0]}")/lab_lines.sh"
# shellcheck source=virtual_display.sh
. "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"

readonly caption="Ostrel Quillon"
readonly mac=02-51-00-00-00-01
# The controls the scripts look at: the status list, the first MAC field and the six MAC fields.
readonly status_list=1007 first_mac_field=1016
readonly mac_fields="1016 1018 1019 1020 1021 1022"

if [[ ${QUILLON_WINDOW_STEPS:-} != 1 ]]; then
    start_virtual_display "$name" "$(mktemp -d "/tmp/quillon-$name.XXXXXX")"
    QUILLON_WINDOW_STEPS=1 "$(dirname "${BASH_SOURCE[0]}")/private_prefix.sh" "$build" \
        --relay "$tools" -- "$0" "$@"
    exit
fi

probe() {
    wine "$build/tests/window_probe.exe" "$@" | tr -d '\r'
}
# Ends the script with status 1, saying why, with the status list when the window is up.
fail() {
    echo "$name: $*" >&2
    if probe wait "$caption" 1 2>/dev/null; then
        echo "--- status list"
        probe lines "$caption" "$status_list" || true
    fi
    exit 1
}

# The six MAC fields' texts joined by "-".
fields() {
    for field in $mac_fields; do probe text "$caption" "$field"; done | paste -sd-
}

# Waits at most 10 s until the MAC fields hold `$1`; fails saying `$2` otherwise.
wait_for_fields() {
    for _ in $(seq 100); do
        [[ $(fields) == "$1" ]] && return
        sleep 0.1
    done
    fail "$2 filled the MAC fields as $(fields)"
}

# Opens the window in a Wine desktop of its own (Wine draws the frames, and keys reach it once
# the desktop has the X focus) and clicks into the first MAC field. Sets `window` (the process)
# and `left top right bottom` (the first MAC field's rectangle).
open_window() {
    export QUILLON_PROBE_DESKTOP=Quillon
    wine explorer /desktop=$QUILLON_PROBE_DESKTOP,800x600 "$build/bin/quillon.exe" &
    window=$!
    if ! probe wait "$caption" 60; then
        if ! kill -0 "$window" 2>/dev/null; then
            local status=0
            wait "$window" || status=$?
            echo "$name: the window's process has ended, with status $status" >&2
        fi
        echo "--- the desktop's windows" >&2
        probe windows - 0 >&2 || true
        fail "the window did not come up"
    fi
    read -r left top right bottom < <(probe rect "$caption" "$first_mac_field")
    xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
}

# Opens the window's system menu, waiting until it shows.
open_system_menu() {
    xdotool key alt+space
    probe menu shown 10 || fail "the system menu did not open"
}

# Presses the keys given in an open menu, then waits until every menu is closed.
choose_in_menu() {
    xdotool key "$@"
    probe menu gone 10 || fail "the menu did not close after $*"
}

# Leaves: Esc asks, and Y answers yes; the window's process ends.
close_window() {
    xdotool key Escape
    probe wait quillon 10 || fail "Esc did not ask whether to leave"
    xdotool key y
    for _ in $(seq 100); do
        kill -0 "$window" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$window" 2>/dev/null || fail "the window did not close"
}
