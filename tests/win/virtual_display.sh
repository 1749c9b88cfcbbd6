# shellcheck shell=bash
# Sourced: start_virtual_display <name> <work dir> starts a virtual X server (Xvfb) of this
# network namespace's own on the first free display, exports DISPLAY, and stops it, removing
# <work dir>, when the sourcing script exits. Wine makes windows only where it has a display.
start_virtual_display() {
    local name=$1
    # Global: the exit trap runs after the function has returned.
    display_work=$2
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_work/display" \
        2>"$display_work/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$display_work"' EXIT
    for _ in $(seq 100); do
        [[ -s $display_work/display ]] && break
        sleep 0.1
    done
    [[ -s $display_work/display ]] || { echo "$name: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(cat "$display_work/display")
    export DISPLAY
}
