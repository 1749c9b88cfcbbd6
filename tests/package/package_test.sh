#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made:
#   package_test.sh <package.deb> <version> <GrantToolPrivileges.cmake> <lab.sh> <quillon-devsim>
# its control data and contents, the desktop files, icons and manual pages, the tools' imports,
# and, as root, that it installs and purges cleanly and that a member of its group can set a
# device's address at once. The installation happens in a throw-away copy of this machine's
# root file system (an overlay in a mount namespace of its own), inside the computer's network
# namespace of a lab with a simulated device, so that nothing of the machine changes. Exit 77:
# skipped, saying why.
set -euo pipefail

deb=$1
version=$2
grant_script=$3
lab=$4
devsim=$5
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_eq() { # <what> <expected> <actual>
    if [[ "$2" != "$3" ]]; then
        fail "$1: expected '$2', got '$3'"
    fi
}

if [[ ! -f "$deb" ]]; then
    echo "skipped: no package at $deb; scripts/test.sh makes it with scripts/package.sh" >&2
    exit 77
fi
for tool in dpkg-deb file readelf desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: needs $tool (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done

arch=$(dpkg --print-architecture)
app=com.ostrel.Quillon
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Control data.
expect_eq "file name" "quillon_${version}_${arch}.deb" "$(basename "$deb")"
expect_eq Package quillon "$(dpkg-deb -f "$deb" Package)"
expect_eq Version "$version" "$(dpkg-deb -f "$deb" Version)"
expect_eq Architecture "$arch" "$(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
# The libraries come from the programs themselves (dpkg-shlibdeps), the rest from the scripts.
for needed in adduser libcap2-bin libc6 libgcc-s1 libmnl0 libqt6widgets6 libqt6gui6 libstdc++6; do
    if ! tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -q "^$needed\( \|$\)"; then
        fail "Depends lacks $needed: $depends"
    fi
done
# Recommended, not needed: without it --discover says the registry is not installed.
expect_eq Recommends ieee-data "$(dpkg-deb -f "$deb" Recommends)"

# Contents: exactly these files, owned by root.
expected_files=(
    ./usr/bin/quillon
    ./usr/bin/quillon-cli
    ./usr/libexec/quillon/arp
    ./usr/libexec/quillon/listen
    ./usr/libexec/quillon/ping
    ./usr/libexec/quillon/route
    "./usr/share/applications/$app.desktop"
    "./usr/share/metainfo/$app.metainfo.xml"
    ./usr/share/doc/quillon/changelog.gz
    ./usr/share/doc/quillon/copyright
    ./usr/share/man/man1/quillon-cli.1.gz
    ./usr/share/man/man1/quillon.1.gz
    ./usr/share/quillon/quillon.html
)
icon_sizes=(16 22 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
expect_eq "files" "$(printf '%s\n' "${expected_files[@]}" | sort)" \
    "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
expect_eq "owners" "root/root" "$(dpkg-deb --contents "$deb" | awk '{print $2}' | sort -u)"

dpkg-deb -x "$deb" "$tmp/tree"
dpkg-deb -e "$deb" "$tmp/control"
for program in usr/bin/quillon usr/bin/quillon-cli usr/libexec/quillon/{arp,route,ping,listen}; do
    if ! file -b "$tmp/tree/$program" | grep -q '^ELF .*executable.*stripped' ||
        file -b "$tmp/tree/$program" | grep -q 'not stripped'; then
        fail "$program is not a stripped executable: $(file -b "$tmp/tree/$program")"
    fi
done
# The programs link the system's C++ runtime, so that Debian's updates of it reach them.
for program in usr/bin/quillon usr/bin/quillon-cli usr/libexec/quillon/{arp,route,ping,listen}; do
    needed=$(readelf --dynamic --wide "$tmp/tree/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for library in libstdc++.so.6 libgcc_s.so.1; do
        if ! grep -qx "$library" <<<"$needed"; then
            fail "$program does not link $library: $(echo $needed)"
        fi
    done
done
# What the tools carrying a capability run must not depend on the environment: the kernel's
# secure-exec drops LD_* for them, and they load nothing and read no variable themselves.
for tool in arp route listen; do
    imports=$(readelf --dyn-syms --wide "$tmp/tree/usr/libexec/quillon/$tool" | awk '$7 == "UND" {print $8}')
    for symbol in dlopen dlmopen getenv secure_getenv; do
        if grep -q "^$symbol\(@\|$\)" <<<"$imports"; then
            fail "$tool imports $symbol"
        fi
    done
done

# Desktop entry, AppStream data, icons, manual pages.
desktop-file-validate "$tmp/tree/usr/share/applications/$app.desktop" || fail "desktop entry"
expect_eq "desktop Exec" "Exec=quillon" \
    "$(grep '^Exec=' "$tmp/tree/usr/share/applications/$app.desktop")"
expect_eq "desktop Icon" "Icon=$app" \
    "$(grep '^Icon=' "$tmp/tree/usr/share/applications/$app.desktop")"
appstreamcli validate --no-net --explain \
    "$tmp/tree/usr/share/metainfo/$app.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
    { cat "$tmp/appstream.log" >&2; fail "AppStream metainfo"; }
for size in "${icon_sizes[@]}"; do
    png="$tmp/tree/usr/share/icons/hicolor/${size}x${size}/apps/$app.png"
    if ! file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA"; then
        fail "icon ${size}x${size}: $(file -b "$png")"
    fi
done
for page in quillon quillon-cli; do
    man_file="$tmp/tree/usr/share/man/man1/$page.1.gz"
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_file" 2>&1 >/dev/null)
        expect_eq "man $page warnings" "" "$warnings"
    fi
    title=$(tr '[:lower:]' '[:upper:]' <<<"$page")
    if ! zcat "$man_file" | grep -q "^\.TH $title 1 "; then
        fail "man $page: no title line .TH $title 1"
    fi
done

# Maintainer scripts.
for script in postinst postrm; do
    if [[ ! -x "$tmp/control/$script" ]]; then
        fail "no executable $script"
    elif ! sh -n "$tmp/control/$script"; then
        fail "$script is not valid sh"
    fi
done

# Installing and purging, as root, in a throw-away copy of the root file system.
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing and purging the package needs root" >&2
    exit $((failures == 0 ? 77 : 1))
fi
if ! command -v unshare >/dev/null || ! command -v chroot >/dev/null ||
    ! command -v ip >/dev/null; then
    echo "skipped: installing needs unshare, chroot and ip (util-linux, coreutils, iproute2)" >&2
    exit $((failures == 0 ? 77 : 1))
fi
# The lab's namespaces start with Debian's net.ipv4.ping_group_range, whatever this machine's.
if ! "$lab" --quiet --devsim "$devsim" -- unshare --mount --propagation private bash \
    "$(dirname "$0")/install_in_overlay.sh" "$deb" "$grant_script" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "installing and purging in an overlay of the root file system"
elif grep -q '^SKIP' "$tmp/install.log"; then
    grep '^SKIP' "$tmp/install.log" >&2
    exit $((failures == 0 ? 77 : 1))
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $deb: all checks passed"
