#!/usr/bin/env bash
# Runs one end-to-end test process under Wine on a Wine prefix and an X display of its own, so that
# tests run in parallel and leave no process behind.
# Usage: run-e2e.sh STATE_DIR SHARED_WINE_STATE TESSALINE_EXE PROGRAM [ARGS...]
#        run-e2e.sh --prepare STATE_DIR     makes the template prefix (once per build tree)
#        run-e2e.sh --verify STATE_DIR      fails when a test has changed the template or left a
#                                           process or prefix behind
# A fresh prefix costs about 15 s, so each test gets a hard-linked copy of one template (a few
# tens of milliseconds) with the registry files copied for real: Wine rewrites those.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/virtual-display.sh"
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Names, modes, sizes, times and contents of the template's files.
manifest() {
    (cd "$1" && find . -type f -printf '%p %m %s %T@\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha1sum)
}

prepare_template() {
    local state=$1 template=$1/template
    mkdir -p "$state"
    {
        flock 9
        if [ ! -f "$template/.e2e-ready" ]; then
            rm -rf "$template"
            # The server and its services must not hold the lock after the block.
            WINEPREFIX=$template wineboot -i </dev/null >/dev/null 2>&1 9>&-
            # No window manager runs on the test displays: Wine draws the frames itself, so a
            # picture taken at a failure shows the captions.
            WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N \
                /f </dev/null >/dev/null 2>&1 9>&-
            WINEPREFIX=$template wineserver -w 9>&-
            touch "$template/.e2e-ready"
            manifest "$template" >"$state/template.manifest"
        fi
    } 9>"$state/template.lock"
}

case ${1:-} in
--prepare)
    prepare_template "$2"
    exit 0
    ;;
--verify)
    cd "$2"
    # Every process a test started carries its run's name in its environment.
    left=$(grep -lsz "^TESSALINE_E2E_RUN=$PWD/runs/" /proc/[0-9]*/environ | cut -d/ -f3 || true)
    if [ -n "$left" ]; then
        echo "processes of finished tests are still running:"
        ps -o pid,args -p "$(echo $left | tr ' ' ,)"
        exit 1
    fi
    if [ -n "$(ls -A runs 2>/dev/null)" ]; then
        echo "prefixes of finished tests were left behind: $(ls runs)"
        exit 1
    fi
    {
        flock -s 9
        now=$(mktemp)
        manifest template >"$now"
        if ! cmp -s "$now" template.manifest; then
            echo "the template prefix $2/template was changed by a test:"
            diff template.manifest "$now" | head -20
            rm -f "$now"
            exit 1
        fi
        rm -f "$now"
    } 9>template.lock
    echo "no test left a process or a prefix behind, and the template prefix is unchanged"
    exit 0
    ;;
esac

mkdir -p "$1"
state=$(cd "$1" && pwd) shared=$2 exe=$3
shift 3

# Listing the tests starts no program: the build tree's shared prefix serves.
for arg in "$@"; do
    if [ "$arg" = --gtest_list_tests ]; then
        exec "$here/../../cmake/wine-run.sh" "$shared" "$@"
    fi
done

prepare_template "$state"
mkdir -p "$state/runs"
run=$(mktemp -d "$state/runs/run.XXXXXX")
export TESSALINE_E2E_RUN=$run
prefix=$run/prefix
xvfb_pid=""
watcher_pid=""
cleanup() {
    set +e
    if [ -n "$watcher_pid" ]; then
        kill "$watcher_pid" 2>/dev/null
        wait "$watcher_pid" 2>/dev/null
    fi
    if [ -d "$prefix" ]; then
        WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
        WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1
    fi
    stop_virtual_display
    rm -rf "$run"
}
trap cleanup EXIT
# A test stopped by CTest's timeout still ends its prefix and display.
trap 'exit 143' TERM INT HUP

{
    flock -s 9
    cp -al "$state/template" "$prefix"
} 9>"$state/template.lock"
for reg in "$prefix"/*.reg; do
    cp --remove-destination "$state/template/${reg##*/}" "$reg"
done

start_virtual_display "$run/display"
export WINEPREFIX=$prefix

# One persistent server with its services detached from CTest's pipes, or CTest waits for ever.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

export TESSALINE_EXE="Z:${exe//\//\\}"
# A test that fails asks for a picture of the screen while the program still shows it.
name=$(printf '%s\n' "$@" | sed -n 's/^--gtest_filter=//p' | tr -c 'A-Za-z0-9._\n-' _)
request=$run/screenshot-request
export TESSALINE_E2E_SCREENSHOT="Z:${request//\//\\}"
(
    while :; do
        if [ -e "$request" ]; then
            mkdir -p "$state/failures"
            shot=$state/failures/${name:-run}.png
            import -display "$DISPLAY" -window root "$shot" 2>/dev/null &&
                echo "The screen at the failure: $shot" >&2
            rm -f "$request"
        fi
        sleep 0.1
    done
) </dev/null &
watcher_pid=$!
# In the background, so that a signal is handled at once and not after the test.
wine "$@" &
status=0
wait $! || status=$?
exit "$status"
