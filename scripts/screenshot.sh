#!/usr/bin/env bash
# Takes the picture of the main window for the README under a virtual X server (Xvfb):
# scripts/screenshot.sh [build dir] [output]. Uses scripted services: no root, no network.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output=${2:-docs/quillon-window.png}
cmake --build "$build" --target window_screenshot >/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$build/tests/window_screenshot" "$output"
echo "screenshot: $output"
