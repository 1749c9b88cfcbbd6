#!/usr/bin/env bash
# Checks that every toolkit-neutral source compiles with <windows.h> included first, as a
# native Windows build will include it: no identifier of ours may be one of its macros (IDOK,
# LoadString, min, max, ...). Platform files (*_posix, *_linux, *_win, linux/), the helper
# programs (tools/helpers, built on Linux only) and the windows (Qt, Win32) are left out: the Windows files are compiled by the Windows build itself. Syntax only, with MinGW-w64's compiler: scripts/check-windows-syntax.sh
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
    if command -v "$candidate" >/dev/null; then
        compiler=$candidate
        break
    fi
done
if [[ -z $compiler ]]; then
    echo "check-windows-syntax: no MinGW-w64 compiler (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# The settings the build passes on the command line; their values do not matter here.
defines=(
    -DQUILLON_VERSION='"0"'
    -DQUILLON_HELP_HOST='"help.invalid"' -DQUILLON_REGISTER_HOST='"register.invalid"'
)

mapfile -t sources < <(find src/base src/net src/tools src/assign src/ui \
    -path src/ui/qt -prune -o -path src/ui/win -prune -o -path '*/linux' -prune -o \
    -path src/tools/helpers -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) ! -name '*_posix.*' ! -name '*_linux.*' ! -name '*_win.*' \
    -print | sort)

failed=0
for source in "${sources[@]}"; do
    # A header is checked as the first include of an empty source, as a user would include it.
    if ! printf '#include "%s"\n' "${source#src/}" |
        "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Isrc "${defines[@]}" \
            -include windows.h -x c++ -; then
        echo "check-windows-syntax: $source does not compile with <windows.h>" >&2
        failed=1
    fi
done
((failed == 0)) || exit 1
echo "check-windows-syntax: ${#sources[@]} files compile with <windows.h> first"
