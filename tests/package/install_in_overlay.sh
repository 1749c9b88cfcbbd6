#!/usr/bin/env bash
# Run by package_test.sh inside a mount namespace of its own (unshare --mount), itself inside
# the computer's network namespace of a lab (scripts/lab.sh), whose net.ipv4.ping_group_range
# is Debian's default "1 0":
#   install_in_overlay.sh <package.deb> <GrantToolPrivileges.cmake>
# Makes a throw-away copy of the root file system (an overlay whose changes stay in memory),
# installs the package there (apt judges what it would bring, dpkg installs it), checks what
# its maintainer scripts set up, has a member of the group (not root) set the lab's device's
# address and someone outside it fail to open an ICMP datagram socket, purges the package and
# checks that all of it is undone. Then gives a tree installed elsewhere the same set-up the
# way `cmake --install` does with QUILLON_INSTALL_PRIVILEGES. Prints "SKIP: <why>" when no
# copy can be made. Nothing outside the namespaces changes.
set -euo pipefail

deb=$1
grant_script=$2
tools=/usr/libexec/quillon
group=quillon
sysctl_file=/etc/sysctl.d/60-quillon-echo.conf
# The user of tests/support/run_as_user.h, in no group but its own unless given one.
user=64021

work=$(mktemp -d)
mount -t tmpfs -o size=512m quillon-sandbox "$work"
mkdir -p "$work/upper" "$work/work" "$work/root"
if ! error=$(mount -t overlay overlay \
    -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root" 2>&1); then
    echo "SKIP: no overlay of the root file system can be mounted here: $error"
    exit 0
fi
root=$work/root
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp "$deb" "$grant_script" "$root/tmp/"
deb_inside=/tmp/$(basename "$deb")

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
expect() { # <what> <expected> <actual>
    if [[ "$3" != "$2" ]]; then
        echo "FAIL: $1: expected '$2', got '$3'"
        return 1
    fi
}
check() { # <what> <expected> <command...>
    local what=$1 expected=$2 actual
    shift 2
    actual=$(in_root "$@" 2>&1 || true)
    if [[ "$actual" != "$expected" ]]; then
        echo "FAIL: $what: expected '$expected', got '$actual'"
        return 1
    fi
}

# The echo requests' range of this network namespace, as "LOW HIGH".
echo_range() {
    # Read whole: the file gives nothing to reads after its first byte.
    in_root sh -c 'set -- $(cat /proc/sys/net/ipv4/ping_group_range) && echo "$1 $2"'
}
# Whether an ICMP datagram socket opens for the user with the given setpriv group option.
datagram_socket_as() {
    in_root setpriv --reuid=$user --regid=$user "$1" --inh-caps=-all -- env perl -MSocket \
        -e 'socket(my $s, AF_INET, SOCK_DGRAM, 1) or die "refused: $!\n"; print "opened\n"' 2>&1 ||
        true
}

# The manual page index is not this test's business, and rebuilding it takes long.
rm -f "$root/var/lib/man-db/auto-update"

# From the state of a machine that never had the package.
if in_root dpkg-query -W -f='${Status}' quillon 2>/dev/null | grep -q installed; then
    in_root dpkg --purge quillon >/dev/null
fi
if in_root getent group "$group" >/dev/null; then
    in_root groupdel "$group"
fi

if [[ $(echo_range) != "1 0" ]]; then
    echo "FAIL: the lab's namespace does not start at Debian's range \"1 0\": $(echo_range)"
    exit 1
fi

# A real machine is rarely in order: here another, unrelated package is left half configured
# (its postinst fails), as an interrupted upgrade leaves one. What apt would do about it is
# not the package's doing, and the checks below judge the package alone.
other=quillon-test-unrelated
mkdir -p "$work/other/DEBIAN"
printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: tests <tests@localhost>\nDescription: unrelated package left half configured\n' \
    "$other" >"$work/other/DEBIAN/control"
printf '#!/bin/sh\nexit 1\n' >"$work/other/DEBIAN/postinst"
chmod 0755 "$work/other/DEBIAN/postinst"
dpkg-deb --root-owner-group --build "$work/other" "$root/tmp/$other.deb" >/dev/null
if in_root dpkg -i "/tmp/$other.deb" >/dev/null 2>&1; then
    echo "FAIL: the unrelated package's failing postinst succeeded"
    exit 1
fi

# Offline: every dependency must already be there, as it is after scripts/install-deps.sh, so
# that apt has nothing to download. Counted are the packages that installing quillon brings
# beyond what apt would do on this machine anyway.
simulated() { # <package files...>: the packages apt would install
    in_root apt-get install -s -q "$@" 2>/dev/null | awk '$1 == "Inst" {print $2}' | sort -u
}
brought=$(comm -13 <(simulated) <(simulated "$deb_inside"))
if [[ "$brought" != quillon ]]; then
    echo "FAIL: installing would also bring:" $(grep -vx quillon <<<"$brought")
    exit 1
fi
# dpkg installs and reinstalls the package alone; apt would also retry the unrelated one.
in_root dpkg -i "$deb_inside"
in_root dpkg -i "$deb_inside"

failed=0
check "group" "$group" sh -c "getent group $group | cut -d: -f1" || failed=1
check "system group" "yes" sh -c "[ \$(getent group $group | cut -d: -f3) -lt 1000 ] && echo yes" ||
    failed=1
for tool in arp:cap_net_admin route:cap_net_admin listen:cap_net_raw; do
    capability=${tool#*:}
    tool=${tool%%:*}
    check "$tool owner and mode" "root:$group 750" stat -c '%U:%G %a' "$tools/$tool" || failed=1
    check "$tool capability" "$tools/$tool $capability=ep" getcap "$tools/$tool" || failed=1
    check "$tool override" "root $group 750 $tools/$tool" dpkg-statoverride --list "$tools/$tool" ||
        failed=1
done
check "ping owner and mode" "root:root 755" stat -c '%U:%G %a' "$tools/ping" || failed=1
# No directory others can write: the runs' locks are the kernel's.
check "no lock directory" "" sh -c 'ls -d /run/quillon/locks 2>/dev/null' || failed=1
check "ping capability" "" getcap "$tools/ping" || failed=1
check "the menu entry's program" "/usr/bin/quillon" sh -c 'command -v quillon' || failed=1
check "quillon-cli as a user" "quillon-cli $(in_root dpkg-query -W -f='${Version}' quillon)" \
    setpriv --reuid=64021 --regid=64021 --clear-groups -- env quillon-cli --version || failed=1

# Echo requests for the group alone, at once, in this namespace and from the next boot on.
gid=$(in_root getent group "$group" | cut -d: -f3)
expect "echo range" "$gid $gid" "$(echo_range)" || failed=1
check "echo range at boot" "net.ipv4.ping_group_range = $gid $gid" \
    grep -v '^#' "$sysctl_file" || failed=1
expect "datagram socket for a member" "opened" "$(datagram_socket_as "--groups=$gid")" ||
    failed=1
expect "datagram socket for someone else" "refused: Permission denied" \
    "$(datagram_socket_as --clear-groups)" || failed=1
# A member right after installing: the device in the lab gets its address.
if ! run=$(in_root setpriv --reuid=$user --regid=$user --groups="$gid" --inh-caps=-all -- \
    env HOME=/nonexistent quillon-cli "$QUILLON_LAB_DEVICE_MAC" "$QUILLON_LAB_TARGET" 2>&1); then
    echo "FAIL: a member of $group could not set the device's address:"
    echo "$run"
    failed=1
elif ! grep -qx '    - COMPLETE' <<<"$run"; then
    echo "FAIL: a member's run did not complete:"
    echo "$run"
    failed=1
fi

in_root dpkg --purge quillon
check "package after purge" "" sh -c "dpkg-query -W -f='\${Status}' quillon 2>/dev/null | grep ' installed'" ||
    failed=1
check "group after purge" "" getent group "$group" || failed=1
check "tool overrides after purge" "" dpkg-statoverride --list "$tools/*" || failed=1
check "files after purge" "" sh -c "ls -d $tools /usr/bin/quillon /usr/bin/quillon-cli /var/lib/quillon /run/quillon/locks $sysctl_file 2>/dev/null" ||
    failed=1
expect "echo range after purge" "1 0" "$(echo_range)" || failed=1

# A non-package installation under /opt, set up by the script `cmake --install` runs.
mkdir -p "$root/opt/quillon/libexec/quillon"
dpkg-deb --fsys-tarfile "$deb" |
    tar -x -C "$root/opt/quillon/libexec/quillon" --strip-components=4 ./usr/libexec/quillon/
in_root cmake -DQUILLON_TOOLS_GROUP=$group -DQUILLON_TOOL_DIR=/opt/quillon/libexec/quillon \
    -P "/tmp/$(basename "$grant_script")"
check "group made by cmake --install" "$group" sh -c "getent group $group | cut -d: -f1" ||
    failed=1
for tool in arp:cap_net_admin route:cap_net_admin listen:cap_net_raw; do
    capability=${tool#*:}
    tool=${tool%%:*}
    check "$tool installed by cmake" "root:$group 750 $capability=ep" sh -c \
        "echo \$(stat -c '%U:%G %a' /opt/quillon/libexec/quillon/$tool) \$(getcap /opt/quillon/libexec/quillon/$tool | cut -d' ' -f2)" ||
        failed=1
done

exit $failed
