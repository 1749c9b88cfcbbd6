#!/usr/bin/env bash
# Writes one benchmark's measured rows into docs/speed.md, the one table of measured figures
# that the README and the other documents link to. Called by the benchmark scripts when given
# --write-table (never in their smoke mode):
#
#   scripts/speed-table.sh SECTION COMMAND ROWS-FILE
#
# SECTION names the part of docs/speed.md between "<!-- speed:SECTION -->" and
# "<!-- /speed:SECTION -->" that is replaced (added at the end when there is none yet);
# COMMAND is the command line that measured, quoted above the rows with the date, the machine
# and its load, so that a figure always says where it comes from.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 3)) || { echo "usage: speed-table.sh SECTION COMMAND ROWS-FILE" >&2; exit 2; }
section=$1 command=$2 rows=$3
readonly page=docs/speed.md
[[ -f $page ]] || { echo "speed-table: $page is missing" >&2; exit 2; }
[[ -s $rows ]] || { echo "speed-table: no rows measured for $section" >&2; exit 2; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
read -r load1 load5 load15 _ </proc/loadavg
new=$(mktemp)
trap 'rm -f "$new" "$new.section"' EXIT
{
    echo "<!-- speed:$section -->"
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -n): ${cpu:-unknown processor}," \
        "$(nproc) cores, $(uname -sr); load average $load1 $load5 $load15 at the end." \
        "Command: \`$command\`."
    echo
    cat "$rows"
    echo "<!-- /speed:$section -->"
} >"$new.section"

# Replaces the section in place, or adds it at the end.
awk -v begin="<!-- speed:$section -->" -v end="<!-- /speed:$section -->" -v file="$new.section" '
    function put() { while ((getline line <file) > 0) print line; done = 1 }
    $0 == begin { skipping = 1; put(); next }
    skipping { if ($0 == end) skipping = 0; next }
    { print }
    END { if (!done) { print ""; put() } }' "$page" >"$new"
cat "$new" >"$page"
echo "speed-table: $page, section $section written"
