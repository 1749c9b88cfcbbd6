#!/usr/bin/env bash
# Makes the Windows installer of one architecture with wixl (msitools):
#
#   scripts/make-msi.sh <i686|x86_64> <folder> <output.msi> [version]
#
# <folder> holds quillon.exe, quillon-cli.exe and quillon.html; this adds README.txt and
# LICENSE.txt to it (CR LF line ends, as Windows editors want them) and builds the installer
# from packaging/windows/quillon.wxs: the five files in Program Files\Ostrel\Quillon, the Start
# menu shortcut "Quillon", and the uninstall entry with the version and the maker. The version
# is the project's unless given (the tests make a newer one to see it replace the older).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: make-msi.sh <i686|x86_64> <folder> <output.msi>}
folder=${2:?usage: make-msi.sh <i686|x86_64> <folder> <output.msi>}
output=$(realpath -m "${3:?usage: make-msi.sh <i686|x86_64> <folder> <output.msi>}")

# Per architecture: the installer's target, its Program Files folder, and the fixed codes by
# which Windows knows an installed Quillon, so that a newer version replaces an older one, its
# Start menu entry and the maker's folder.
case $arch in
i686)
    msi_arch=x86 program_files=ProgramFilesFolder win64=no
    upgrade_code=467FF34E-36E8-42BE-9F40-ACC606E9322D
    shortcut_guid=6C217B72-5C3E-4805-A032-E5CB79FAC388
    maker_folder_guid=9E908B2A-E7BC-4035-923F-35DA2AD5C034
    ;;
x86_64)
    msi_arch=x64 program_files=ProgramFiles64Folder win64=yes
    upgrade_code=CDF34941-0E86-492B-B66A-0E99B27C2DA7
    shortcut_guid=14130A45-2FB9-481A-A862-FD435B323A7A
    maker_folder_guid=AC970970-6208-4369-8C8F-925941EEA50D
    ;;
*)
    echo "make-msi: unknown architecture $arch (i686 or x86_64)" >&2
    exit 2
    ;;
esac
if ! command -v wixl >/dev/null; then
    echo "make-msi: needs wixl (Debian package wixl; scripts/install-deps.sh installs it)" >&2
    exit 2
fi
for file in quillon.exe quillon-cli.exe quillon.html; do
    [[ -f $folder/$file ]] || { echo "make-msi: no $folder/$file" >&2; exit 2; }
done
version=${4:-$(sed -n 's/^project(Quillon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}
homepage=$(sed -n 's/^set(QUILLON_HOMEPAGE "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")

sed 's/\r*$/\r/' "$root/packaging/windows/README.txt" >"$folder/README.txt"
sed 's/\r*$/\r/' "$root/LICENSE" >"$folder/LICENSE.txt"
mkdir -p "$(dirname "$output")"
# wixl reads the files relative to where it runs.
cd "$folder"
wixl --arch "$msi_arch" --output "$output" -D "Version=$version" -D SourceDir=. \
    -D "ProgramFiles=$program_files" -D "Win64=$win64" -D "UpgradeCode=$upgrade_code" \
    -D "ShortcutGuid=$shortcut_guid" -D "MakerFolderGuid=$maker_folder_guid" \
    -D "Homepage=$homepage" "$root/packaging/windows/quillon.wxs"
