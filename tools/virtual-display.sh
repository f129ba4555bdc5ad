# Sourced by the scripts that show Tessaline's windows: a virtual X display of their own.

# start_virtual_display NUMBER_FILE: starts Xvfb on a display it picks itself (the number lands in
# NUMBER_FILE), exports DISPLAY and sets xvfb_pid; stop_virtual_display ends that PID, and only
# that one.
# Xvfb holds none of the caller's pipes, so CTest never waits for it.
start_virtual_display() {
    local number_file=$1 number
    Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$number_file" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$number_file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    number=$(tr -dc 0-9 <"$number_file")
    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$number
}

# stop_virtual_display: ends the display start_virtual_display made, if any.
stop_virtual_display() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}
