#!/usr/bin/env bash
# Times copying a tree of 100,000 small files as hard links: `cp -al`, the native build and the
# cross build under Wine, on the same tree in one run.
# Usage: bench/copy-100k.sh [NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]]
# The native tree is an optimised build without sanitizers, so that it measures the code and
# not the checks; the Windows tree is the windows preset (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
native=${1:-/tmp/b-copy-bench-native}
windows=${2:-/tmp/b-copy-bench-windows}

echo "== building the benchmark"
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" --target tessaline_copy_bench >/dev/null
cmake --preset windows -B "$windows" >/dev/null
cmake --build "$windows" --target tessaline_copy_bench >/dev/null

work=$(mktemp -d /tmp/copy-100k.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Wine maps Z: to the host's root; the native bench does the same.
drive_path() { local p=${1//\//\\}; echo "Z:$p"; }

echo "== making 100,000 files in 100 x 10 folders under $work/src"
for i in $(seq -w 0 99); do
    for j in 0 1 2 3 4 5 6 7 8 9; do
        d=$work/src/d$i/e$j
        mkdir -p "$d"
        # split writes the hundred one-line files f00 ... f99 in one process.
        (cd "$d" && seq -w 0 99 | split -l 1 -d -a 2 - f)
    done
done
files=$(find "$work/src" -type f | wc -l)
folders=$(find "$work/src" -mindepth 1 -type d | wc -l)
echo "   $files files, $folders folders on $(df -T "$work" | awk 'NR==2 {print $2}')"

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'; }
mkdir "$work/dst-native" "$work/dst-wine"

# The Wine prefix is made (once per build tree) before anything is timed.
"$repo/cmake/wine-run.sh" "$windows/wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

echo "== cp -al"
start=$(date +%s.%N)
cp -al "$work/src" "$work/dst-cp"
cp_time=$(seconds_since "$start")

echo "== native"
start=$(date +%s.%N)
"$native/tessaline_copy_bench" "$(drive_path "$work/src")" "$(drive_path "$work/dst-native")" \
    | tee "$work/native.out" | grep -v '^log: $' || true
native_wall=$(seconds_since "$start")

echo "== Wine"
start=$(date +%s.%N)
"$repo/cmake/wine-run.sh" "$windows/wine" "$windows/tessaline_copy_bench.exe" \
    "$(drive_path "$work/src")" "$(drive_path "$work/dst-wine")" </dev/null \
    | tr -d '\r' | tee "$work/wine.out" | grep -v '^log: $' || true
wine_wall=$(seconds_since "$start")

echo "== checking the copies"
for t in dst-cp dst-native dst-wine; do
    echo "   $t: $(find "$work/$t" -type f | wc -l) files, $(find "$work/$t" -mindepth 1 -type d | wc -l) folders"
done
# Every source file now has four names: itself and one in each copy.
echo "   source files with 4 links: $(find "$work/src" -type f -links 4 | wc -l) of $files"
grep -q '^log: Completed copying.$' "$work/native.out" || { echo "native copy failed" >&2; exit 1; }
grep -q '^log: Completed copying.$' "$work/wine.out" || { echo "Wine copy failed" >&2; exit 1; }

native_time=$(sed -n 's/^elapsed: \([0-9.]*\) s$/\1/p' "$work/native.out")
wine_time=$(sed -n 's/^elapsed: \([0-9.]*\) s$/\1/p' "$work/wine.out")
echo
printf '%-22s %10s %16s\n' "copy of $files files" "copy (s)" "process wall (s)"
printf '%-22s %10.3f %16.3f\n' "cp -al" "$cp_time" "$cp_time"
printf '%-22s %10.3f %16.3f\n' "Tessaline native" "$native_time" "$native_wall"
printf '%-22s %10.3f %16.3f\n' "Tessaline under Wine" "$wine_time" "$wine_wall"
