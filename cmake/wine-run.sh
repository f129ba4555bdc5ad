#!/usr/bin/env bash
# Runs a cross-built program under Wine in the build tree's own prefix.
# Usage: wine-run.sh STATE_DIR PROGRAM [ARGS...]
# The prefix is made once per build tree. One persistent server with its services detached from
# our pipes serves every run; without it each run pays the server's start-up and CTest would wait
# on services that inherited its output pipe.
set -euo pipefail
state=$1
shift
mkdir -p "$state"
export WINEPREFIX="$state/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

{
    flock 9
    # Everything started here closes the lock first: the server and its services outlive the
    # block and would otherwise hold the lock until they exit.
    if [ ! -f "$WINEPREFIX/.tessaline-ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot -i </dev/null >/dev/null 2>&1 9>&-
        wineserver -w 9>&-
        # V: is a writable folder that Wine reports as a CD-ROM ("CDFS"): a real non-NTFS volume.
        mkdir -p "$state/cdrom-drive"
        ln -sfn "$state/cdrom-drive" "$WINEPREFIX/dosdevices/v:"
        wine reg add 'HKLM\Software\Wine\Drives' /v v: /d cdrom /f </dev/null >/dev/null 2>&1 9>&-
        wineserver -w 9>&-
        wineserver -k 9>&- || true
        touch "$WINEPREFIX/.tessaline-ready"
    fi
    wineserver -p120 </dev/null >/dev/null 2>&1 9>&- || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
} 9>"$state/lock"

exec wine "$@"
