#!/usr/bin/env bash
# The execution level each Windows program's manifest asks for, read back from the built
# programs themselves: quillon.exe requireAdministrator (the window changes the tables),
# quillon-cli.exe asInvoker (it runs in the console that started it, so that its output and
# exit status reach the script).
#   manifest_levels.sh <quillon.exe> <quillon-cli.exe>
set -euo pipefail

failed=0
expect_level() { # <program> <level>
    local levels
    # The manifest is a resource of UTF-8 text inside the program.
    levels=$(grep -a -o 'requestedExecutionLevel level="[A-Za-z]*"' "$1" | sed 's/.*level="//; s/"$//')
    if [[ $levels != "$2" ]]; then
        echo "FAIL: $(basename "$1") asks for '${levels//$'\n'/, }', expected '$2'" >&2
        failed=1
    fi
}
expect_level "$1" requireAdministrator
expect_level "$2" asInvoker
exit $failed
