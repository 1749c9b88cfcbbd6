#!/usr/bin/env bash
# Checks that the layers depend one way only: no source includes a header of a layer above its
# own. Layers, bottom up: base, net, tools, assign (the engine), ui (the dialog; the windows
# ui/qt and ui/win above it), app (quillon-cli, a client of the engine). A layer's private
# folder (the programs of tools/helpers) is its own: no source outside it includes from it.
# Of app/, only the window's program uses the dialog (ui): quillon-cli's front end does not.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(base net tools assign ui app)
private_folders=(tools/helpers)
rank() {
    local i
    for i in "${!layers[@]}"; do
        [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
    done
    echo -1
}

failed=0
while IFS=: read -r file _ include; do
    own=${file#src/}
    own=${own%%/*}
    used=${include#*\"}
    used=${used%%/*}
    # The windows (Qt, Win32) sit above the toolkit-neutral dialog.
    if [[ $own == ui && $file != src/ui/qt/* && $file != src/ui/win/* &&
        ($include == *'"ui/qt/'* || $include == *'"ui/win/'*) ]]; then
        echo "check-layers: $file includes a window: $include" >&2
        failed=1
    fi
    # quillon-cli is a client of the engine, not of the dialog: of app/, only the window's
    # program (quillon_main*.cpp) includes the dialog or a window.
    if [[ $own == app && $include == *'"ui/'* && $file != src/app/quillon_main* ]]; then
        echo "check-layers: $file (quillon-cli's front end) includes the dialog: $include" >&2
        failed=1
    fi
    for folder in "${private_folders[@]}"; do
        if [[ $include == *"\"$folder/"* && $file != src/$folder/* ]]; then
            echo "check-layers: $file reaches into the private folder $folder: $include" >&2
            failed=1
        fi
    done
    own_rank=$(rank "$own")
    used_rank=$(rank "$used")
    if ((own_rank >= 0 && used_rank > own_rank)); then
        echo "check-layers: $file (layer $own) includes a layer above: $include" >&2
        failed=1
    fi
done < <(grep -rn --include='*.cpp' --include='*.h' '^#include "' src)
((failed == 0)) || exit 1
echo "check-layers: no source includes a layer above its own"
