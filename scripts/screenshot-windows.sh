#!/usr/bin/env bash
# Takes the pictures of the Windows window and its device window for the documentation
# (root): quillon.exe under Wine sets an address in a lab (tests/win/window_in_lab.sh), then
# its device window lists a host and a device asking for an address in another
# (tests/win/device_window_in_lab.sh), and each window is cut out of the virtual screen:
#
#   scripts/screenshot-windows.sh [Windows build] [Linux build] [output]
#
# Defaults: build-test-windows-x86_64 (with its Wine prefix started, scripts/wine-prefix.sh),
# build-test, docs/quillon-window-wine.png; the device window's goes beside the output,
# "-devices" added to its name. Needs netpbm (apt-get install netpbm).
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

# Cuts the window whose rectangle is in <screen>.rect out of <screen> into <png>.
cut_out() {
    local left top right bottom
    read -r left top right bottom < <(tr -d '\r' <"$1.rect")
    xwdtopnm "$1" 2>/dev/null |
        pamcut -left "$left" -top "$top" -width $((right - left)) -height $((bottom - top)) |
        pnmtopng >"$2"
}

scripts/lab.sh --quiet --devsim "$linux_build/bin/quillon-devsim" -- \
    tests/win/window_in_lab.sh "$windows_build" "$linux_build/libexec/quillon" "$work/screen.xwd"
cut_out "$work/screen.xwd" "$output"

# The lab of the device window's test that hears a device: a host that ignores echoes, and the
# device without an address asking for one as cam-7.
devices=${output%.png}-devices.png
scripts/lab.sh --quiet --devsim "$linux_build/bin/quillon-devsim" \
    --in-use 192.0.2.77 --in-use-mac 02-51-00-00-00-77 --in-use-ignores-echoes \
    --device-opt --dhcp --device-opt --host-name --device-opt cam-7 \
    --device-opt --step --device-opt 100 -- \
    tests/win/device_window_in_lab.sh hears "$windows_build" "$linux_build/libexec/quillon" \
    "$work/devices.xwd"
cut_out "$work/devices.xwd" "$devices"
echo "screenshots: $output $devices"
