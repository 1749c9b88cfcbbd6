#!/usr/bin/env bash
# The Windows installer under Wine: msi_in_prefix.sh <Windows build dir> <arch> <version>
#
# Makes the installer from the build's programs with scripts/make-msi.sh and reads the firewall
# rule's actions back from its tables, then, in a private prefix booted inside a network
# namespace of its own (tests/win/private_prefix.sh), installs it quietly, finds the files in Program Files\Ostrel\Quillon, the Start menu shortcut and the
# uninstall entry with the version and the maker, runs the installed quillon-cli.exe
# --version, installs a newer version (the same programs, a higher version number), which
# replaces it, uninstalls that, and finds nothing of it left. Exit 77: skipped, saying why.
set -euo pipefail

build=$(cd "$1" && pwd)
arch=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

[[ $(id -u) -eq 0 ]] || { echo "skipped: needs root to boot a prefix in a network namespace"; exit 77; }
for tool in wixl msiinfo unshare wine; do
    command -v "$tool" >/dev/null || { echo "skipped: needs $tool (scripts/install-deps.sh)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/files"
cp "$build/bin/quillon.exe" "$build/bin/quillon-cli.exe" "$build/bin/quillon.html" "$work/files/"
newer=${version%.*}.$((${version##*.} + 1))
for made in "quillon.msi $version" "newer.msi $newer"; do
    set -- $made
    "$repo/scripts/make-msi.sh" "$arch" "$work/files" "$work/$1" "$2" >"$work/wixl.log" 2>&1 ||
        { cat "$work/wixl.log" >&2; echo "FAIL: make-msi.sh $2" >&2; exit 1; }
done

# The firewall rule for the device window's DHCP listener, read back from the installer's
# tables (wixl passes over what it does not support without failing): netsh, found in the
# system folder before the install script is written, deletes the rule and adds it for quillon.exe as the installer's service
# (deferred, not impersonated, its refusal ignored); a removal by an upgrade leaves it, and
# Quillon's own removal adds nothing. Wine's netsh accepts the commands and does nothing, so the
# rule itself cannot be seen here.
tab=$'\t'
msiinfo export "$work/quillon.msi" CustomAction | tr -d '\r' >"$work/actions"
msiinfo export "$work/quillon.msi" InstallExecuteSequence | tr -d '\r' >>"$work/actions"
rule='name="Quillon DHCP listener"'
for expected_row in \
    "FindNetsh${tab}2099${tab}NETSH${tab}[SystemFolder]netsh.exe${tab}" \
    "DeleteFirewallRule${tab}3186${tab}NETSH${tab}advfirewall firewall delete rule $rule${tab}" \
    "AddFirewallRule${tab}3186${tab}NETSH${tab}advfirewall firewall add rule $rule dir=in action=allow protocol=UDP localport=67 program=\"[INSTALLDIR]quillon.exe\" enable=yes${tab}" \
    "DeleteFirewallRule${tab}NOT UPGRADINGPRODUCTCODE${tab}4001" \
    "AddFirewallRule${tab}NOT (REMOVE~=\"ALL\")${tab}4002" \
    "FindNetsh${tab}${tab}1001"; do
    grep -qxF -- "$expected_row" "$work/actions" ||
        { echo "FAIL: the installer's tables lack the row: $expected_row" >&2; cat "$work/actions" >&2; exit 1; }
done

# Inside the prefix: every step's findings as lines "<what>: <value>" in $work/found.
steps='
    set -u
    work=$1
    view=$2 # the registry view the installer writes to
    # winepath.exe through the loader of this build: the winepath script of Debian starts the
    # 32-bit loader whenever the 32-bit half of Wine is installed.
    msi=$(wine winepath.exe -w "$work/quillon.msi")
    newer=$(wine winepath.exe -w "$work/newer.msi")
    folder="$WINEPREFIX/drive_c/Program Files/Ostrel/Quillon"
    # The Start menu of all users, or the user'"'"'s, where Wine puts a machine'"'"'s shortcuts.
    menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
           "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
    uninstall="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
    uninstall_entry() {
        wine reg query "$uninstall" /s $view 2>/dev/null | tr -d "\r" |
            awk "/^HKEY/ { key = \$0 } /DisplayName.*REG_SZ.*Quillon\$/ { print key }"
    }
    entry_value() { wine reg query "$1" /v "$2" $view 2>/dev/null | tr -d "\r" | sed -n "s/.*REG_SZ *//p"; }
    report() {
        echo "files: $(cd "$folder" 2>/dev/null && ls | tr "\n" " ")"
        echo "shortcut: $(find "${menus[@]}" -maxdepth 1 -iname "*quillon*" -printf "%f " 2>/dev/null)"
        local key; key=$(uninstall_entry)
        echo "uninstall entries: $(echo "$key" | grep -c .)"
        if [[ -n $key ]]; then
            echo "DisplayVersion: $(entry_value "$key" DisplayVersion)"
            echo "Publisher: $(entry_value "$key" Publisher)"
        fi
        echo "own key: $(wine reg query "HKLM\\Software\\Ostrel\\Quillon" $view >/dev/null 2>&1 && echo present || echo absent)"
    }
    {
        wine msiexec /i "$msi" /qn; echo "install: $?"
        report | sed "s/^/installed /"
        echo "version: $(wine "$folder/quillon-cli.exe" --version | tr -d "\r")"
        wine msiexec /i "$newer" /qn; echo "install newer: $?"
        report | sed "s/^/upgraded /"
        wine msiexec /x "$newer" /qn; echo "uninstall: $?"
        report | sed "s/^/removed /"
        echo "folder left: $(test -e "$folder" && echo yes || echo no)"
        echo "maker folder left: $(test -e "$(dirname "$folder")" && echo yes || echo no)"
    } >"$work/found" 2>"$work/wine-stderr"'
# Wine's reg.exe reads the 32-bit view unless told; the 64-bit installer writes the other.
view=
[[ $arch == i686 ]] || view=/reg:64
unshare --net "$here/private_prefix.sh" "$build" -- bash -c "$steps" bash "$work" "$view" ||
    { cat "$work/wine-stderr" >&2 2>/dev/null; echo "FAIL: the steps in the prefix" >&2; exit 1; }

expected="install: 0
installed files: LICENSE.txt README.txt quillon-cli.exe quillon.exe quillon.html 
installed shortcut: Quillon.lnk 
installed uninstall entries: 1
installed DisplayVersion: $version
installed Publisher: Ostrel Inc.
installed own key: present
version: quillon-cli $version
install newer: 0
upgraded files: LICENSE.txt README.txt quillon-cli.exe quillon.exe quillon.html 
upgraded shortcut: Quillon.lnk 
upgraded uninstall entries: 1
upgraded DisplayVersion: $newer
upgraded Publisher: Ostrel Inc.
upgraded own key: present
uninstall: 0
removed files: 
removed shortcut: 
removed uninstall entries: 0
removed own key: absent
folder left: no
maker folder left: no"
if [[ "$(cat "$work/found")" != "$expected" ]]; then
    echo "FAIL: the installer under Wine (< expected, > found):" >&2
    diff <(echo "$expected") "$work/found" >&2 || true
    echo "--- wine's standard error" >&2
    tail -n 30 "$work/wine-stderr" >&2
    exit 1
fi
echo "the $arch installer installs, runs and uninstalls cleanly under Wine"
