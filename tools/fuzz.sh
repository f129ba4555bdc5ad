#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with ASan and UBSan) and runs each one for a
# bounded time from its seed inputs in fuzz/corpus/<target>, all targets at once.
#   tools/fuzz.sh                 5 seconds each, as the test command runs them
#   tools/fuzz.sh 600             ten minutes each, by hand
#   tools/fuzz.sh 600 FolderPathFuzzer
# Inputs that libFuzzer finds new go to build/fuzz/corpus/<target> (kept between runs; the seeds
# in the repository are only read); a failing input goes to build/fuzz/artifacts/ and is
# replayed with build/fuzz/<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
mkdir -p build/fuzz/artifacts build/fuzz/logs
pids=()
for target in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$target"
    build/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
        "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"build/fuzz/logs/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=build/fuzz/logs/$target.log
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no failure"
    else
        failed=1
        echo "fuzz $target FAILED (log: $log):"
        grep -E 'property failed|ERROR: |SUMMARY|Test unit written' "$log" || tail -20 "$log"
    fi
done
exit $failed
