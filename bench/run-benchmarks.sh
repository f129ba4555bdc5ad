#!/usr/bin/env bash
# Times Copy, Split, Clean Target and verify on trees of several shapes, side by side with
# `cp -al`, `fpart -s`, `rm -rf`, `find -printf %i` and the floor loops, natively and the cross
# build under Wine, with peak resident memory. Writes bench/results.tsv, bench/results.png and
# the figures in bench/README.md. See bench/README.md.
# Usage: bench/run-benchmarks.sh [--quick] [--trees NAMES] [--tools NAMES]
#   --quick              small trees only, two repetitions: a check that everything runs
#   --trees NAMES        only these trees, comma-separated (balanced-100k,flat-10k)
#   --tools NAMES        only these tools, comma-separated (rm-rf,clean,floor-delete)
#   A run of some trees or tools prints its rows and writes them to build/bench-partial.tsv;
#   the figures in bench/ come from full runs only.
# Environment: BENCH_REPS (5), BENCH_LARGE_REPS (3, the 1,000,000-file tree), BENCH_WINE_REPS (3, under Wine for trees of 50,000 files or more),
#   BENCH_WORK (/tmp: where the trees are made; needs about 1 GB free for 1,000,000 files),
#   BENCH_NO_WINE=1 to leave Wine out.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

quick=0
only_trees=""
only_tools=""
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=1 ;;
        --trees) only_trees=",${2:?--trees needs names},"; shift ;;
        --tools) only_tools=",${2:?--tools needs names},"; shift ;;
        *) echo "unknown option $1 (see the head of $0)" >&2; exit 2 ;;
    esac
    shift
done
reps=${BENCH_REPS:-5}
large_reps=${BENCH_LARGE_REPS:-3}
wine_reps=${BENCH_WINE_REPS:-3}
[ $quick -eq 0 ] || { reps=2; large_reps=2; wine_reps=2; }
use_wine=1
[ "${BENCH_NO_WINE:-0}" = 1 ] && use_wine=0
command -v wine >/dev/null || use_wine=0

# gnuplot draws the figures of a full run only, fpart runs only where its row is chosen.
needed=(/usr/bin/time)
[ -n "$only_trees$only_tools" ] || needed+=(gnuplot)
[ -n "$only_tools" ] && [[ $only_tools != *",fpart,"* ]] || needed+=(fpart)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool: apt-get install fpart gnuplot-nox time" >&2
        exit 1
    }
done

native=$repo/build/bench-native
windows=$repo/build/windows
echo "== building (native Release without sanitizers in $native; the windows preset)"
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" --target tessaline_bench tessaline_make_tree tessaline >/dev/null
cli=$native/tessaline
bench_native=$native/tessaline_bench
make_tree=$native/tessaline_make_tree
if [ $use_wine -eq 1 ]; then
    cmake --preset windows >/dev/null
    cmake --build "$windows" --target tessaline_bench >/dev/null
    # The prefix is made, and its server started, before anything is timed.
    "$repo/cmake/wine-run.sh" "$windows/wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
jobs=$("$bench_native" commands)

work=$(mktemp -d "${BENCH_WORK:-/tmp}/tessaline-bench.XXXXXX")
finish() { rm -rf "$work"; }
trap finish EXIT
results=$repo/bench/results.tsv
[ -z "$only_trees$only_tools" ] || { mkdir -p "$repo/build" && results=$repo/build/bench-partial.tsv; }
printf 'platform\ttree\tfiles\ttool\truns\tmedian_s\tmin_s\tmax_s\tus_per_file\tpeak_kb\n' >"$results"
echo "== trees under $work ($(df -h --output=avail "$work" | tail -1 | tr -d ' ') free)"

# Wine maps Z: to the host's root; the native bench does the same.
drive_path() { local p=${1//\//\\}; echo "Z:$p"; }

# One timed run: prints "seconds peak_kb". Natively the time is the process's wall time; for our
# own programs under Wine it is the time they measure inside (Wine's start-up left out, the
# same for the job and the loop it is compared with).
timed() {
    local out=$work/out start end seconds
    start=$(date +%s%N)
    if ! /usr/bin/time -f '%M' -o "$work/rss" "$@" </dev/null >"$out" 2>&1; then
        echo "FAILED: $*" >&2
        tail -5 "$out" >&2
        exit 1
    fi
    end=$(date +%s%N)
    if grep -q 'alert:' "$out"; then
        echo "ALERT: $*" >&2
        grep 'alert:' "$out" | head -3 >&2
        exit 1
    fi
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')
    if [ "$in_wine" -eq 1 ]; then
        seconds=$(tr -d '\r' <"$out" | sed -n 's/^elapsed: \([0-9.]*\) s$/\1/p')
    fi
    echo "$seconds $(tail -1 "$work/rss")"
}

# Fresh targets, made before a run and not timed.
empty_target() {
    rm -rf "$dst"
    mkdir "$dst"
}
full_target() {
    empty_target
    cp -al "$src/." "$dst"
}

count_files() { find "$1" -type f | wc -l; }

# The tools of one platform: name, how its target is prepared, and the command.
run_tool() {
    local tool=$1 src_d dst_d
    src_d=$(drive_path "$src")
    dst_d=$(drive_path "$dst")
    case $tool in
        cp-al) empty_target && timed cp -al "$src/." "$dst" ;;
        copy) empty_target && timed "${runner[@]}" copy "$src_d" "$dst_d" ;;
        floor-link) empty_target && timed "${runner[@]}" floor-link "$src_d" "$dst_d" ;;
        split) empty_target && timed "${runner[@]}" split "$src_d" "$dst_d" "$split_mb" ;;
        split-fewest)
            empty_target && timed "${runner[@]}" split-fewest "$src_d" "$dst_d" "$split_mb"
            ;;
        plan) empty_target && timed "${runner[@]}" plan "$src_d" "$dst_d" "$split_mb" keep ;;
        plan-fewest)
            empty_target && timed "${runner[@]}" plan "$src_d" "$dst_d" "$split_mb" fewest
            ;;
        # The command line's plan, as a user runs it on host paths.
        cli-plan) empty_target && timed "$cli" split "$src" "$dst" --size "$split_mb" --plan --quiet ;;
        # The jobs as the command line runs them: host paths, the host's rules for a deletion.
        cli-copy) empty_target && timed "$cli" copy --yes --quiet "$src" "$dst" ;;
        cli-split)
            empty_target && timed "$cli" split --yes --quiet "$src" "$dst" --size "$split_mb"
            ;;
        cli-clean) full_target && timed "$cli" clean --yes --quiet "$dst" ;;
        fpart)
            rm -rf "$work/fpart" && mkdir "$work/fpart"
            timed fpart -L -s $((split_mb * 1048576)) -r 2048 -o "$work/fpart/bag" "$src"
            ;;
        rm-rf) full_target && timed sh -c 'rm -rf "$1"/*' sh "$dst" ;;
        clean) full_target && timed "${runner[@]}" clean "$dst_d" ;;
        floor-delete) full_target && timed "${runner[@]}" floor-delete "$dst_d" ;;
        # The command line's verify of a copy, beside the least a check of links must read:
        # every entry's inode number in both trees.
        verify) full_target && timed "$cli" verify --quiet "$src" "$dst" ;;
        find) full_target && timed find "$src" "$dst" -printf '%i\n' ;;
    esac
}

# After the first run of each tool: the work was really done.
check_tool() {
    local tool=$1 found
    case $tool in
        cp-al | copy | floor-link | split | split-fewest | cli-copy | cli-split)
            found=$(count_files "$dst")
            ;;
        rm-rf | clean | floor-delete | cli-clean) found=$(find "$dst" -mindepth 1 | wc -l) ;;
        *) return 0 ;;
    esac
    local want=$files
    case $tool in rm-rf | clean | floor-delete | cli-clean) want=0 ;; esac
    if [ "$found" -ne "$want" ]; then
        echo "CHECK FAILED: $tool on $tree left $found entries, expected $want" >&2
        exit 1
    fi
}

# Runs every tool of the platform on the tree, the tools in turn within each repetition so
# that a drift of the machine's speed touches them all alike, and records the medians.
measure_tree() {
    local platform=$1 runs=$2
    shift 2
    local tools=("$@") tool rep
    declare -A times=() peaks=()
    for ((rep = 1; rep <= runs; rep++)); do
        for tool in "${tools[@]}"; do
            local figure
            figure=$(run_tool "$tool") || exit 1
            [ "$rep" -gt 1 ] || check_tool "$tool"
            times[$tool]="${times[$tool]:-} ${figure% *}"
            peaks[$tool]="${peaks[$tool]:-} ${figure#* }"
        done
        printf '.' >&2
    done
    echo >&2
    for tool in "${tools[@]}"; do
        # shellcheck disable=SC2086
        printf '%s\n' ${times[$tool]} | sort -g | awk -v p="$platform" -v t="$tree" -v f="$files" \
            -v tool="$tool" -v peak="$(printf '%s\n' ${peaks[$tool]} | sort -g | tail -1)" '
            { v[NR] = $1 }
            END {
                m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "%s\t%s\t%s\t%s\t%d\t%.4f\t%.4f\t%.4f\t%.3f\t%s\n", p, t, f, tool, NR, m,
                    v[1], v[NR], m * 1e6 / (f ? f : 1), peak
            }' | tee -a "$results"
    done
}

have_job() { grep -qx "$1" <<<"$jobs"; }

native_tools=(cp-al copy floor-link)
wine_tools=(copy floor-link)
if have_job split; then
    native_tools+=(split fpart)
    wine_tools+=(split)
fi
if have_job plan; then
    native_tools+=(split-fewest plan plan-fewest cli-plan)
    wine_tools+=(split-fewest plan plan-fewest)
fi
native_tools+=(rm-rf)
have_job clean && native_tools+=(clean) && wine_tools+=(clean)
native_tools+=(floor-delete)
wine_tools+=(floor-delete)
"$cli" verify --help >/dev/null 2>&1 && native_tools+=(verify find)
native_tools+=(cli-copy cli-split cli-clean)
# Keeps those of the tools named in the list that --tools gave; all when it gave none.
chosen() {
    local t
    for t in "$@"; do
        if [ -z "$only_tools" ] || [[ $only_tools == *",$t,"* ]]; then echo "$t"; fi
    done
}
mapfile -t native_tools < <(chosen "${native_tools[@]}")
mapfile -t wine_tools < <(chosen "${wine_tools[@]}")

# name, generator arguments, platforms, split size in MB (the bags of fpart are as large).
# Paths: native file paths stay under PATH_MAX (4096) and, under Wine, drive paths under
# MAX_PATH (260), with room for a disk folder's name and the enumeration pattern.
if [ $quick -eq 1 ]; then
    trees=("balanced-10k|balanced 10000|native wine|80" "flat-10k|flat 10000|native wine|80"
           "chain|chain 4080|native|80" "chain-wine|chain 248|wine|80"
           "sparse-5g|sparse 2 5|native wine|6000")
else
    trees=("balanced-10k|balanced 10000|native wine|80"
           "balanced-100k|balanced 100000|native wine|100"
           "balanced-1m|balanced 1000000|native|1000"
           "flat-100k|flat 100000|native|100" "flat-10k|flat 10000|wine|80"
           "chain|chain 4080|native|80" "chain-wine|chain 248|wine|80"
           "sparse-5g|sparse 4 5|native wine|6000")
fi

for entry in "${trees[@]}"; do
    IFS='|' read -r tree generator platforms split_mb <<<"$entry"
    [ -z "$only_trees" ] || [[ $only_trees == *",$tree,"* ]] || continue
    rm -rf "$work/tree"
    mkdir -p "$work/tree/src"
    src=$work/tree/src
    dst=$work/tree/dst
    read -r kind arg1 arg2 <<<"$generator"
    # Every tree hangs below one folder, so that rm -rf of the contents expands one name.
    # The chain is measured from its drive-path end: src and dst are of one length.
    "$make_tree" "$kind" "$src/t" $arg1 ${arg2:-}
    files=$(count_files "$src")
    folders=$(find "$src" -mindepth 1 -type d | wc -l)
    echo "== $tree: $files files in $folders folders"
    runs=$reps
    [ "$tree" != balanced-1m ] || runs=$large_reps
    in_wine=0
    runner=("$bench_native")
    if [ ${#native_tools[@]} -gt 0 ] && [[ " $platforms " == *" native "* ]]; then
        echo "   native: ${native_tools[*]}"
        measure_tree native "$runs" "${native_tools[@]}"
    fi
    if [ $use_wine -eq 1 ] && [ ${#wine_tools[@]} -gt 0 ] && [[ " $platforms " == *" wine "* ]]; then
        in_wine=1
        runner=("$repo/cmake/wine-run.sh" "$windows/wine" "$windows/tessaline_bench.exe")
        echo "   Wine: ${wine_tools[*]}"
        # The small trees take seconds under Wine: as many runs as natively.
        wine_runs=$wine_reps
        [ "$files" -ge 50000 ] || wine_runs=$runs
        measure_tree wine "$wine_runs" "${wine_tools[@]}"
    fi
    rm -rf "$work/tree"
done

if [ -z "$only_trees$only_tools" ]; then
    "$repo/bench/report.sh" "$results"
else
    echo "wrote $results"
fi
