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
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r display <&3
    export DISPLAY=:$display
    echo "No DISPLAY: Tessaline runs on the virtual display $DISPLAY (e.g. 'import -display $DISPLAY -window root shot.png')."
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
fi
echo "Starting build/windows/Tessaline.exe; it ends when you quit it."
wine build/windows/Tessaline.exe
