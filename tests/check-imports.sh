#!/usr/bin/env bash
# Fails when a Windows program imports a DLL beyond the system's own, which it would then need
# installed beside it.
# Usage: check-imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1 program=$2
allowed=" KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL OLE32.DLL SHELL32.DLL ADVAPI32.DLL MSVCRT.DLL "
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | tr a-z A-Z)
if [ -z "$dlls" ]; then
    echo "$program lists no imported DLL; is it a Windows program?"
    exit 1
fi
status=0
for dll in $dlls; do
    if [[ $allowed == *" $dll "* ]]; then
        echo "imports $dll"
    else
        echo "imports $dll, which is not one of Windows' own DLLs allowed here"
        status=1
    fi
done
exit $status
