#!/usr/bin/env bash
# Takes the picture of the Windows window for the documentation (root): quillon.exe under
# Wine sets an address in a lab (tests/win/window_in_lab.sh), and the window is cut out of
# the virtual screen:
#
#   scripts/screenshot-windows.sh [Windows build] [Linux build] [output]
#
# Defaults: build-test-windows-x86_64 (with its Wine prefix started, scripts/wine-prefix.sh),
# build-test, docs/quillon-window-wine.png. Needs netpbm (apt-get install netpbm).
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-test-windows-x86_64}
linux_build=${2:-build-test}
output=${3:-docs/quillon-window-wine.png}
for tool in xwdtopnm pamcut pnmtopng; do
    command -v "$tool" >/dev/null || { echo "screenshot-windows: needs $tool (netpbm)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/quillon-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
scripts/lab.sh --quiet --devsim "$linux_build/bin/quillon-devsim" -- \
    tests/win/window_in_lab.sh "$windows_build" "$linux_build/libexec/quillon" "$work/screen.xwd"
read -r left top right bottom < <(tr -d '\r' <"$work/screen.xwd.rect")
xwdtopnm "$work/screen.xwd" 2>/dev/null |
    pamcut -left "$left" -top "$top" -width $((right - left)) -height $((bottom - top)) |
    pnmtopng >"$output"
echo "screenshot: $output"
