#!/bin/sh
# Runs a program of Quillon as a user other than root, the way an installation is used: from a
# temporary tree with the program in bin/ and the tools in libexec/quillon/, where arp and route
# belong to root and the tools' group, mode 0750, with the capability cap_net_admin=ep (listen
# the same, with cap_net_raw=ep). Meant to
# run inside a lab's computer namespace (scripts/lab.sh), where it first sets
# net.ipv4.ping_group_range for that namespace alone.
#   as_tools_member.sh [--user UID] [--not-member] [--ping-groups "LOW HIGH" | tools]
#                      [--runtime-dir private | none | read-only] <tool dir> <program> [args...]
# --user: the user's id, and their own group's (a second member; default 64021). --not-member:
# the user is not in the tools' group. --ping-groups: the groups that may send echo requests
# (default "1 0", none, as on a stock Debian 12; "tools": the tools' group alone, as the
# package admits it there). --runtime-dir: XDG_RUNTIME_DIR a directory of the user's
# own (the default, as a login session gives one), unset (as under cron), or the user's own but
# read-only. The user and groups are those of tests/support/run_as_user.h.
set -eu

user=64021
user_group=64021
tools_group=64022
member=1
ping_groups="1 0"
runtime_dir=private
while [ $# -gt 0 ]; do
    case $1 in
    --user) user=$2; user_group=$2; shift 2 ;;
    --not-member) member=0; shift ;;
    --ping-groups) ping_groups=$2; shift 2 ;;
    --runtime-dir) runtime_dir=$2; shift 2 ;;
    *) break ;;
    esac
done
tool_dir=$1
program=$2
shift 2

tree=$(mktemp -d /tmp/quillon-installed-XXXXXX)
trap 'rm -rf "$tree"' EXIT
chmod 0755 "$tree"
mkdir -p "$tree/bin" "$tree/libexec/quillon"
cp "$program" "$tree/bin/"
for tool in arp route ping listen; do
    cp "$tool_dir/$tool" "$tree/libexec/quillon/"
done
for tool in arp:cap_net_admin route:cap_net_admin listen:cap_net_raw; do
    path=$tree/libexec/quillon/${tool%%:*}
    chown "root:$tools_group" "$path"
    chmod 0750 "$path"
    setcap "${tool#*:}=ep" "$path"
done
if [ "$ping_groups" = tools ]; then
    ping_groups="$tools_group $tools_group"
fi
sysctl -q -w net.ipv4.ping_group_range="$ping_groups"

if [ "$member" = 1 ]; then
    groups="--groups=$tools_group"
else
    groups="--clear-groups"
fi
# The user's runtime directory, as a login session makes it: theirs alone.
runtime=
case $runtime_dir in
private | read-only)
    runtime=$tree/runtime
    mkdir -m 0700 "$runtime"
    chown "$user:$user_group" "$runtime"
    [ "$runtime_dir" = private ] || chmod 0500 "$runtime"
    ;;
none) ;;
*) echo "as_tools_member.sh: --runtime-dir private, none or read-only" >&2; exit 2 ;;
esac

# setpriv keeps its capabilities up to its own exec, which would pass any permission check:
# env makes the second exec, as the user with no capability left. The program runs from a
# directory the user may enter.
cd /
set +e
setpriv --reuid="$user" --regid="$user_group" "$groups" --inh-caps=-all -- \
    env -u XDG_RUNTIME_DIR ${runtime:+XDG_RUNTIME_DIR="$runtime"} HOME=/nonexistent \
    "$tree/bin/$(basename "$program")" "$@"
status=$?
exit $status
