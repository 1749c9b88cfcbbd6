#!/bin/sh
# Every DLL the given Windows programs import is one of Windows' own:
#   system_dlls_only.sh <objdump> <program.exe>...
objdump=$1
shift
status=0
for program in "$@"; do
    for dll in $("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | shell32.dll | ws2_32.dll | \
            iphlpapi.dll | msvcrt.dll | advapi32.dll | version.dll | comdlg32.dll) ;;
        *)
            echo "$(basename "$program") needs $dll, which Windows does not bring"
            status=1
            ;;
        esac
    done
done
[ "$status" -ne 0 ] || echo "only Windows' own DLLs: $*"
exit "$status"
