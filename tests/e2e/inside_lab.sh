#!/bin/sh
# Runs inside the lab's computer namespace: records the neighbour and route tables, runs the
# command with its streams and status kept in <dir>, records the tables again, and finally
# asks whether anything now answers at <target> (the device, once it owns the address).
#   inside_lab.sh <dir> <target> <command> [args...]
dir=$1
target=$2
shift 2
ip -4 neigh show >"$dir/neigh-before"
ip -4 route show table all >"$dir/route-before"
"$@" >"$dir/stdout" 2>"$dir/stderr"
echo $? >"$dir/status"
ip -4 neigh show >"$dir/neigh-after"
ip -4 neigh show nud permanent >"$dir/permanent-after"
ip -4 route show table all >"$dir/route-after"
ping -c 1 -W 1 "$target" >/dev/null 2>&1
echo $? >"$dir/ping-after"
exit 0
