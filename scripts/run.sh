#!/usr/bin/env bash
# Installs what is missing for building and running (no test or Windows packages), builds the
# programs without the tests, and starts the window from the build tree. The build's arp and
# route tools carry no capability, so as a user the window says what is missing; as root it
# works. To use Quillon as yourself, install the package (README: Install and use).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh build -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCHMARKS=OFF
exec build/bin/quillon "$@"
