#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window. Changing ARP entries and routes
# needs root (CAP_NET_ADMIN); start it as root or grant the tools that capability.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/quillon "$@"
