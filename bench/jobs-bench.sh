#!/usr/bin/env bash
# The command line's jobs in 1 to 14 threads beside cp -al and rm -rf, all pinned to the same
# processors: [BENCH_WORK=DIR] bash bench/jobs-bench.sh [FILES] [CPUS] [REPS] >FIGURES.tsv
# The trees are made under BENCH_WORK (default /tmp), so that one run can be on a disk and
# another on tmpfs (/dev/shm). Prints one row per job and thread count: the median wall time of
# REPS runs, with the user and system time of that run; progress goes to standard error.
# BENCH_BUILD_JOBS (4) caps the build, on a machine others share. bench/jobs-report.sh turns
# the figures into tables and a plot. A benchmark, not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-100000}
cpus=${2:-0-6}
reps=${3:-3}
root=${BENCH_WORK:-/tmp}
threads=(1 2 4 7 14)
for tool in taskset df; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
if [ ! -d "$root" ] || [ ! -w "$root" ]; then
    echo "cannot write in $root" >&2
    exit 1
fi
fs=$(df -PT "$root" | awk 'NR == 2 { print $2 }')
# The source tree's files and folders, and the copies' folders; the links take no inodes.
free_inodes=$(df -Pi "$root" | awk 'NR == 2 { print $4 }')
if [[ $free_inodes =~ ^[0-9]+$ ]] && [ "$free_inodes" -lt $((files + files / 20 + 1000)) ]; then
    echo "$root has $free_inodes free inodes, too few for $files files" >&2
    exit 1
fi

native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" -j "${BENCH_BUILD_JOBS:-4}" --target tessaline_make_tree tessaline >/dev/null
# shellcheck disable=SC2034 # read by the runs that timed evaluates
cli=$native/tessaline
work=$(mktemp -d "$root/tessaline-jobs.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
SECONDS=0
"$native/tessaline_make_tree" balanced "$work/src/t" "$files"
echo "$fs at $root: made $files files in ${SECONDS}s" >&2
pin() { taskset -c "$cpus" "$@"; }
# The median of reps runs of a command, each after a fresh setup: wall, user and system seconds.
timed() {
    local setup=$1 run=$2 runs=() TIMEFORMAT='%3R %3U %3S'
    for _ in $(seq "$reps"); do
        eval "$setup"
        sync
        if ! { time eval "$run" >/dev/null 2>"$work/errors"; } 2>"$work/times"; then
            cat "$work/errors" >&2
            exit 1
        fi
        runs+=("$(cat "$work/times")")
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((reps + 1) / 2))p" | tr ' ' '\t'
}
row() {
    local figures
    figures=$(timed "$3" "$4")
    printf '%s\t%s\t%s\n' "$1" "$2" "$figures"
    printf '%s %s threads: %s\n' "$1" "$2" "$figures" | tr '\t' ' ' >&2
}
# shellcheck disable=SC2016 # expanded by timed's eval
fresh='rm -rf "$work/dst"; mkdir "$work/dst"'
# shellcheck disable=SC2016
linked='rm -rf "$work/dst"; mkdir "$work/dst"; cp -al "$work/src/." "$work/dst"'
printf '# %s files on %s (%s), processors %s, median of %s runs, %s\n' \
    "$files" "$fs" "$root" "$cpus" "$reps" "$(date -u '+%Y-%m-%d %H:%M UTC')"
printf 'tool\tthreads\tseconds\tuser\tsystem\n'
# shellcheck disable=SC2016
row cp-al 1 "$fresh" 'pin cp -al "$work/src/." "$work/dst"'
# shellcheck disable=SC2016
row rm-rf 1 "$linked" 'pin rm -rf "$work/dst/t"'
for jobs in "${threads[@]}"; do
    # shellcheck disable=SC2016
    row copy "$jobs" "$fresh" 'pin "$cli" copy -q --yes -j $jobs "$work/src" "$work/dst"'
    # shellcheck disable=SC2016
    row split "$jobs" "$fresh" \
        'pin "$cli" split -q --yes -j $jobs "$work/src" "$work/dst" --size 100M'
    # shellcheck disable=SC2016
    row clean "$jobs" "$linked" 'pin "$cli" clean -q --yes -j $jobs "$work/dst"'
    # shellcheck disable=SC2016
    row verify "$jobs" 'test -d "$work/dst/t" || eval "$linked"' \
        'pin "$cli" verify -q -j $jobs "$work/src" "$work/dst"'
done
