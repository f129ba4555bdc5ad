#!/usr/bin/env bash
# What a continued split costs on a layout already complete: the check of what is there against
# its plan, nothing left to link, and the closing verify; beside a fresh split and verify alone,
# interleaved:
#   [BENCH_WORK=DIR] bash bench/continue-bench.sh [FILES] [REPS] >FIGURES.tsv
# Prints one row per run: the median wall, user and system seconds. A benchmark, not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-100000}
reps=${2:-5}
root=${BENCH_WORK:-/tmp}
native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" -j "${BENCH_BUILD_JOBS:-4}" --target tessaline_make_tree tessaline >/dev/null
cli=$native/tessaline
work=$(mktemp -d "$root/tessaline-continue.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native/tessaline_make_tree" balanced "$work/src" "$files"
"$cli" split -yq -j 1 "$work/src" "$work/done" --size 100 >/dev/null
fs=$(df -PT "$root" | awk 'NR == 2 { print $2 }')
declare -A runs
kinds=(fresh continued verify)
for _ in $(seq "$reps"); do
    for kind in "${kinds[@]}"; do
        rm -rf "$work/fresh"
        sync
        case $kind in
            fresh) command=("$cli" split -yq -j 1 "$work/src" "$work/fresh" --size 100) ;;
            continued) command=("$cli" split -yq -j 1 --continue "$work/src" "$work/done" --size 100) ;;
            verify) command=("$cli" verify -q -j 1 "$work/src" "$work/done") ;;
        esac
        TIMEFORMAT='%3R %3U %3S'
        figures=$({ time "${command[@]}" >/dev/null 2>&1; } 2>&1)
        runs[$kind]+="$figures"$'\n'
    done
done
printf '# %s files on %s (%s), one thread, median of %s interleaved runs\n' "$files" "$fs" "$root" "$reps"
printf 'run\tseconds\tuser\tsystem\n'
for kind in "${kinds[@]}"; do
    median=$(printf '%s' "${runs[$kind]}" | sort -n | sed -n "$(((reps + 1) / 2))p" | tr ' ' '\t')
    printf '%s\t%s\n' "$kind" "$median"
done
