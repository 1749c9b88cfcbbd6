#!/usr/bin/env bash
# Ties quillon-cli(1) to the program:
#   man_options_test.sh <quillon-cli> <quillon-cli.1> <version> <release date> <prefix> \
#                       [other pages...]
# the options `quillon-cli --help` lists and those the manual page's OPTIONS section describes
# must be the same, the page's title line must carry the program's version and the release
# date, and every installed file the pages' FILES name must lie under the configured install
# prefix (the run-time directories apart).
set -euo pipefail

program=$1
page=$2
version=$3
date=$4
prefix=$5
other_pages=("${@:6}")
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every option word (-x or --long) of the help text's option lines, one a line, sorted.
help_options=$("$program" --help | grep -E '^ +-' | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' |
    sed 's/^[ ,]*//' | sort -u)
# The same from the page: the tag line after each .TP of the OPTIONS section.
man_options=$(awk '/^\.SH / { in_options = ($2 == "OPTIONS") }
                   in_options && tag { print; tag = 0 }
                   in_options && /^\.TP/ { tag = 1 }' "$page" |
    sed 's/\\-/-/g' | grep -oE '(^|[ ",])--?[A-Za-z][A-Za-z-]*' | sed 's/^[ ",]*//' | sort -u)

if [[ -z "$help_options" ]]; then
    fail "--help lists no option"
fi
if [[ "$help_options" != "$man_options" ]]; then
    fail "options of --help and of the manual page differ (< help, > manual page):
$(diff <(echo "$help_options") <(echo "$man_options") | grep '^[<>]')"
fi

title=$(grep '^\.TH ' "$page")
expected_title=".TH QUILLON-CLI 1 \"$date\" \"Quillon $version\" \"User Commands\""
if [[ "$title" != "$expected_title" ]]; then
    fail "title line: expected '$expected_title', got '$title'"
fi
if [[ "$("$program" --version)" != "quillon-cli $version" ]]; then
    fail "--version: expected 'quillon-cli $version', got '$("$program" --version)'"
fi

# The absolute paths of each page's FILES section, other than the run-time directories.
for each_page in "$page" "${other_pages[@]}"; do
    files=$(awk '/^\.SH / { in_files = ($2 == "FILES") } in_files && /^\.I \// { print $2 }' \
        "$each_page" | grep -vE '^/run/' || true)
    if [[ -z "$files" ]]; then
        fail "$each_page: FILES names no installed file"
    fi
    for path in $files; do
        if [[ "$path" != "$prefix"/* ]]; then
            fail "$each_page: FILES names $path, outside the install prefix $prefix"
        fi
    done
done

if ((failures > 0)); then
    exit 1
fi
echo "quillon-cli(1) names the options of --help: $(echo $help_options)"
