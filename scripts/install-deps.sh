#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs; only what is missing.
#
#   scripts/install-deps.sh [run|test|bench]    install (default: test)
#   scripts/install-deps.sh --list [run|test|bench]
#                                         print the packages, one a line, and install nothing
#
# run:  what building and running the Linux programs needs, nothing for tests or Windows.
# test: everything scripts/test.sh needs: run's packages, the test libraries, the tools the labs
#       and the package test use, MinGW-w64 and Wine for the Windows builds and their tests.
# bench: test's packages and arp-scan, the yardstick scripts/bench-discover.sh measures the
#       listen tool's sweep against (nothing of Quillon uses it).
set -euo pipefail

usage() {
    echo "usage: install-deps.sh [--list] [run|test|bench]" >&2
    exit 2
}

list=false
purpose=test
for argument in "$@"; do
    case $argument in
    --list) list=true ;;
    run | test | bench) purpose=$argument ;;
    *) usage ;;
    esac
done

# dpkg-dev and file: for the Debian package scripts/package.sh makes; ieee-data: the makers' names
# of the device list, read where the Linux programs run and packed into the Windows programs.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    libmnl-dev
    libcap2-bin
    dpkg-dev file
    ieee-data
)
test_packages=(
    "${run_packages[@]}"
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    iproute2 iputils-ping time procps
    xvfb xauth x11-apps
    desktop-file-utils appstream man-db
    fonts-dejavu-core
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64 fonts-wine xdotool zip tcpdump
    lintian wixl msitools
    clang libclang-rt-14-dev
)
# 32-bit Windows programs run under Wine's 32-bit half, an i386 package: the i686 build's tests
# need it. A machine that cannot get it, or whose kernel runs no 32-bit programs, still builds
# i686 and says that its tests were skipped.
test_optional_i386=(wine32:i386 libxrender1:i386)

bench_packages=("${test_packages[@]}" arp-scan)

if [[ $purpose == run ]]; then
    packages=("${run_packages[@]}")
    optional_i386=()
elif [[ $purpose == bench ]]; then
    packages=("${bench_packages[@]}")
    optional_i386=("${test_optional_i386[@]}")
else
    packages=("${test_packages[@]}")
    optional_i386=("${test_optional_i386[@]}")
fi

if $list; then
    printf '%s\n' "${packages[@]}" "${optional_i386[@]}"
    exit 0
fi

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
# Another apt or dpkg run (an unattended upgrade, say) holds the lock for a while: wait for it.
apt_get() {
    apt-get -o DPkg::Lock::Timeout=600 "$@"
}
if ((${#missing_i386[@]})) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture for ${missing_i386[*]}" >&2
    dpkg --add-architecture i386
fi
apt_get update -qq
if ((${#missing[@]})); then
    echo "install-deps: installing ${missing[*]}" >&2
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Installing wine32 upgrades some amd64 libraries to the versions of their i386 twins.
if ((${#missing_i386[@]})); then
    echo "install-deps: installing ${missing_i386[*]}" >&2
    if ! apt_get install -y -qq --no-install-recommends "${missing_i386[@]}"; then
        echo "install-deps: could not install ${missing_i386[*]}; 32-bit Windows tests will be skipped" >&2
    fi
fi
