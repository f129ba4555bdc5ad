#!/usr/bin/env bash
# The command line's jobs in 1 to 14 threads beside cp -al and rm -rf, all pinned to the same
# processors: bash bench/jobs-bench.sh [FILES] [CPUS] [REPS]. A benchmark, not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-100000}
cpus=${2:-0-6}
reps=${3:-3}
native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" --target tessaline_make_tree tessaline >/dev/null
cli=$native/tessaline
work=$(mktemp -d "${BENCH_WORK:-/tmp}/tessaline-jobs.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
"$native/tessaline_make_tree" balanced "$work/src/t" "$files"
pin() { taskset -c "$cpus" "$@"; }
# The median wall time of reps runs of a command, each after a fresh setup.
timed() {
    local setup=$1 run=$2 times=()
    for _ in $(seq "$reps"); do
        eval "$setup"
        sync
        local start end
        start=$(date +%s.%N)
        eval "$run" >/dev/null
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((reps + 1) / 2))p"
}
fresh='rm -rf "$work/dst"; mkdir "$work/dst"'
linked='rm -rf "$work/dst"; mkdir "$work/dst"; cp -al "$work/src/." "$work/dst"'
printf 'tool\tthreads\tseconds\n'
printf 'cp-al\t1\t%s\n' "$(timed "$fresh" 'pin cp -al "$work/src/." "$work/dst"')"
printf 'rm-rf\t1\t%s\n' "$(timed "$linked" 'pin rm -rf "$work/dst/t"')"
for jobs in 1 2 4 7 14; do
    printf 'copy\t%s\t%s\n' "$jobs" \
        "$(timed "$fresh" 'pin "$cli" copy -q --yes -j $jobs "$work/src" "$work/dst"')"
    printf 'split\t%s\t%s\n' "$jobs" \
        "$(timed "$fresh" 'pin "$cli" split -q --yes -j $jobs "$work/src" "$work/dst" --size 100M')"
    printf 'clean\t%s\t%s\n' "$jobs" \
        "$(timed "$linked" 'pin "$cli" clean -q --yes -j $jobs "$work/dst"')"
    printf 'verify\t%s\t%s\n' "$jobs" \
        "$(timed 'test -d "$work/dst/t" || eval "$linked"' 'pin "$cli" verify -q -j $jobs "$work/src" "$work/dst"')"
done
