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
    dpkg-dev file desktop-file-utils appstream man-db
    fonts-dejavu-core
    wine wine64 fonts-wine xdotool zip tcpdump
    clang
)
# 32-bit Windows programs run under Wine's 32-bit half, an i386 package: the i686 build's tests
# need it. A machine that cannot get it still builds i686 and says that its tests were skipped.
optional_i386=(wine32:i386 libxrender1:i386)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
missing_i386=()
for package in "${optional_i386[@]}"; do
    installed "$package" || missing_i386+=("$package")
done

if ((${#missing[@]} == 0 && ${#missing_i386[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]} ${missing_i386[*]}; run as root to install them" >&2
    ((${#missing[@]} == 0)) || exit 1
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if ((${#missing_i386[@]})) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture for ${missing_i386[*]}" >&2
    dpkg --add-architecture i386
fi
apt-get update -qq
if ((${#missing[@]})); then
    echo "install-deps: installing ${missing[*]}" >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Installing wine32 upgrades some amd64 libraries to the versions of their i386 twins.
if ((${#missing_i386[@]})); then
    echo "install-deps: installing ${missing_i386[*]}" >&2
    if ! apt-get install -y -qq --no-install-recommends "${missing_i386[@]}"; then
        echo "install-deps: could not install ${missing_i386[*]}; 32-bit Windows tests will be skipped" >&2
    fi
fi
