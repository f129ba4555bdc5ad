#!/usr/bin/env bash
# What the command line's checks cost on one thread, interleaved with what they are measured
# against:
#   [BENCH_WORK=DIR] bash bench/checks-bench.sh guard [FILES] [REPS] >FIGURES.tsv
#     clean with its guard for the last link of data (the default), clean --force and rm -rf, each
#     on a fresh copy of the tree;
#   [BENCH_WORK=DIR] bash bench/checks-bench.sh continue [FILES] [REPS] >FIGURES.tsv
#     split --continue of a layout already complete (its check against its plan, nothing to link,
#     its closing verify), a fresh split and verify alone.
# Prints one row per run: the median wall, user and system seconds. A benchmark, not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
what=${1:?guard or continue}
files=${2:-100000}
reps=${3:-5}
root=${BENCH_WORK:-/tmp}
native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" -j "${BENCH_BUILD_JOBS:-4}" --target tessaline_make_tree tessaline >/dev/null
cli=$native/tessaline
work=$(mktemp -d "$root/tessaline-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native/tessaline_make_tree" balanced "$work/src" "$files"
fs=$(df -PT "$root" | awk 'NR == 2 { print $2 }')
case $what in
    guard) runs=(rm-rf clean clean-force) ;;
    continue)
        runs=(fresh continued verify)
        "$cli" split -yq -j 1 "$work/src" "$work/done" --size 100 >/dev/null
        ;;
    *) echo "guard or continue, not $what" >&2; exit 2 ;;
esac
declare -A times
for _ in $(seq "$reps"); do
    for run in "${runs[@]}"; do
        rm -rf "$work/dst"
        if [ "$what" = guard ]; then
            mkdir "$work/dst"
            cp -al "$work/src/." "$work/dst"
        fi
        sync
        case $run in
            rm-rf) command=(rm -rf "$work/dst") ;;
            clean) command=("$cli" clean -q --yes -j 1 "$work/dst") ;;
            clean-force) command=("$cli" clean -q --yes --force -j 1 "$work/dst") ;;
            fresh) command=("$cli" split -yq -j 1 "$work/src" "$work/dst" --size 100) ;;
            continued) command=("$cli" split -yq -j 1 --continue "$work/src" "$work/done" --size 100) ;;
            verify) command=("$cli" verify -q -j 1 "$work/src" "$work/done") ;;
        esac
        TIMEFORMAT='%3R %3U %3S'
        figures=$({ time "${command[@]}" >/dev/null 2>&1; } 2>&1)
        times[$run]+="$figures"$'\n'
    done
done
printf '# %s: %s files on %s (%s), one thread, median of %s interleaved runs\n' \
    "$what" "$files" "$fs" "$root" "$reps"
printf 'run\tseconds\tuser\tsystem\n'
for run in "${runs[@]}"; do
    median=$(printf '%s' "${times[$run]}" | sort -n | sed -n "$(((reps + 1) / 2))p" | tr ' ' '\t')
    printf '%s\t%s\n' "$run" "$median"
done
