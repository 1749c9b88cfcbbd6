#!/usr/bin/env bash
# Takes the pictures of the main window, the device window and the batch window for the README
# under a virtual X server (Xvfb): scripts/screenshot.sh [build dir] [output]; the device
# window's and the batch window's go beside the output, "-devices" and "-batch" added to its
# name. Uses scripted services: no root, no network.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output=${2:-docs/quillon-window.png}
cmake --build "$build" --target window_screenshot >/dev/null
devices=${output%.png}-devices.png
batch=${output%.png}-batch.png
for args in "$output" "--devices $devices" "--batch $batch"; do
    # shellcheck disable=SC2086 # the words of args are meant apart
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
        "$build/tests/window_screenshot" $args
done
echo "screenshots: $output $devices $batch"
