#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with; only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    qt6-base-dev libgl-dev
    libmnl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    iproute2 iputils-ping time libcap2-bin procps
    xvfb xauth x11-apps
    fonts-dejavu-core
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]}; run as root to install them" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
