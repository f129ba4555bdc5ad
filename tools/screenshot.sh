#!/usr/bin/env bash
# Builds Tessaline.exe and takes the README's picture of its dialog under Wine on a virtual display.
# Usage: tools/screenshot.sh [OUTPUT.png]       (default: docs/screenshot.png)
#        TESSALINE_BUILD_DIR=DIR builds in DIR instead of the preset's build/windows.
# The program runs on a prefix of its own made for the picture, so it shows a first start: no
# stored folders. Nothing of the prefix or the display is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/virtual-display.sh
output=${1:-docs/screenshot.png}
build=$(realpath -m "${TESSALINE_BUILD_DIR:-build/windows}")
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --target Tessaline
exe=$build/Tessaline.exe

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
    set +e
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    stop_virtual_display
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

echo "Making a Wine prefix for the picture (about 15 s) ..."
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
# Without a window manager on the display, Wine draws the caption and frame itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
wineserver -w

start_virtual_display "$work/display"

wineserver -p </dev/null >/dev/null 2>&1
wine "$exe" </dev/null >/dev/null 2>&1 &
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaline$' | head -n 1)
if [ -z "$window" ]; then
    echo "the dialog did not show" >&2
    exit 1
fi
# Let the dialog finish painting.
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "Wrote $output ($(identify -format '%wx%h' "$output"))"
