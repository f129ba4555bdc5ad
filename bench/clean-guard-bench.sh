#!/usr/bin/env bash
# Clean on one thread with its guard for the last link of data (the default), without it
# (--force) and rm -rf, on the same copy of a tree, interleaved:
#   [BENCH_WORK=DIR] bash bench/clean-guard-bench.sh [FILES] [REPS] >FIGURES.tsv
# Prints one row per tool: the median wall, user and system seconds of REPS runs. A benchmark,
# not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-100000}
reps=${2:-5}
root=${BENCH_WORK:-/tmp}
native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" -j "${BENCH_BUILD_JOBS:-4}" --target tessaline_make_tree tessaline >/dev/null
cli=$native/tessaline
work=$(mktemp -d "$root/tessaline-guard.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native/tessaline_make_tree" balanced "$work/src" "$files"
fs=$(df -PT "$root" | awk 'NR == 2 { print $2 }')
declare -A runs
tools=(rm-rf clean clean-force)
for _ in $(seq "$reps"); do
    for tool in "${tools[@]}"; do
        rm -rf "$work/dst"
        mkdir "$work/dst"
        cp -al "$work/src/." "$work/dst"
        sync
        case $tool in
            rm-rf) command=(rm -rf "$work/dst") ;;
            clean) command=("$cli" clean -q --yes -j 1 "$work/dst") ;;
            clean-force) command=("$cli" clean -q --yes --force -j 1 "$work/dst") ;;
        esac
        TIMEFORMAT='%3R %3U %3S'
        figures=$({ time "${command[@]}" >/dev/null 2>&1; } 2>&1)
        runs[$tool]+="$figures"$'\n'
    done
done
printf '# %s files on %s (%s), one thread, median of %s interleaved runs\n' "$files" "$fs" "$root" "$reps"
printf 'tool\tseconds\tuser\tsystem\n'
for tool in "${tools[@]}"; do
    median=$(printf '%s' "${runs[$tool]}" | sort -n | sed -n "$(((reps + 1) / 2))p" | tr ' ' '\t')
    printf '%s\t%s\n' "$tool" "$median"
done
