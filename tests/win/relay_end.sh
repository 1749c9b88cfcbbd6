#!/bin/bash
# The Linux end of the test relay (console_relay.cpp): relay_end.sh <port> <tool> [args...]
# Runs the tool with its output on a TCP connection to the Windows relay, then reports the
# tool's exit status on a second connection. Under Wine, a Linux program can hand its output
# back neither through a Windows pipe nor through a process handle; a socket it can.
port=$1
shift
exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
"$@" >&3 2>&3 </dev/null
status=$?
exec 3>&-
exec 4<>"/dev/tcp/127.0.0.1/$port" || exit 1
printf '%d\n' "$status" >&4
