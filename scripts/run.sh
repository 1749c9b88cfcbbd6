#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window. Changing ARP entries and routes
# needs root (CAP_NET_ADMIN); start it as root or grant the tools that capability.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
if [[ $(id -u) -ne 0 ]]; then
    echo "run: Quillon adds and removes ARP entries and routes, which needs root" \
        "(CAP_NET_ADMIN); without it every try ends in \"Seting Failed !\"" >&2
fi
exec build/bin/quillon "$@"
