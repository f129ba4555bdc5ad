#!/usr/bin/env bash
# Installs what is missing, builds Tessaline.exe and starts it under Wine.
# Without a DISPLAY it starts a virtual one and says which, so the dialog can be looked at there.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target Tessaline

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-tessaline} WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once, about 15 s) ..."
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i </dev/null >/dev/null 2>&1 || { echo "wineboot failed for $WINEPREFIX" >&2; exit 1; }
    wineserver -w
fi

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
    . tools/virtual-display.sh
    trap stop_virtual_display EXIT
    display_file=$(mktemp)
    start_virtual_display "$display_file"
    rm -f "$display_file"
    echo "No DISPLAY: Tessaline runs on the virtual display $DISPLAY" \
        "(look at it with: import -display $DISPLAY -window root shot.png)."
fi
echo "Starting build/windows/Tessaline.exe; it ends when you quit it."
wine build/windows/Tessaline.exe
