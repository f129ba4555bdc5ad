#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --workflow --preset native
# The tests of the jobs shared among threads once more, under ThreadSanitizer.
cmake --workflow --preset tsan
# A longer folder-swap stress run on demand: TESSALINE_STRESS_SECONDS=60 tools/test.sh
[ -z "${TESSALINE_STRESS_SECONDS:-}" ] || tests/stress/stress.sh --seconds "$TESSALINE_STRESS_SECONDS"
# The Debian package of a release build, checked by lintian.
tools/check-package.sh
# The fuzz targets, a few seconds each (tools/fuzz.sh runs them longer by hand).
tools/fuzz.sh 5

# The cross-built suite creates real windows in Wine: give it a virtual display of its own.
# (The end-to-end tests make one display each.)
. tools/virtual-display.sh
xvfb_pid=""
# At the end, the build tree's Wine server (kept alive between test programs) goes too.
finish() {
    stop_virtual_display
    [ ! -d build/windows/wine/prefix ] || WINEPREFIX=$PWD/build/windows/wine/prefix wineserver -k 2>/dev/null || true
}
trap finish EXIT
display_file=$(mktemp)
start_virtual_display "$display_file"
rm -f "$display_file"
cmake --workflow --preset windows
