#!/usr/bin/env bash
# Turns the figures of bench/run-benchmarks.sh into bench/results.md (the tables and the
# targets), bench/results.png (time per file against tree size) and the figures section of
# bench/README.md.
# Usage: bench/report.sh [RESULTS_TSV]
set -euo pipefail
cd "$(dirname "$0")"
results=${1:-results.tsv}
machine="$(nproc) processors, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo),
$(df -T . | awk 'NR == 2 { print $2 }') on the trees' disk"

awk -F'\t' -v when="$(date -u '+%Y-%m-%d %H:%M UTC')" -v machine="$machine" '
NR == 1 { next }
{
    key = $1 SUBSEP $2 SUBSEP $4
    median[key] = $6; low[key] = $7; high[key] = $8; perfile[key] = $9; peak[key] = $10
    if (!(($1 SUBSEP $2) in seen)) { seen[$1 SUBSEP $2] = 1; trees[$1] = trees[$1] " " $2; files[$2] = $3 }
    rows[++n] = $0
}
function ratio(p, t, a, b) {
    if (!((p SUBSEP t SUBSEP a) in median) || !((p SUBSEP t SUBSEP b) in median)) return ""
    if (median[p SUBSEP t SUBSEP b] == 0) return ""
    return median[p SUBSEP t SUBSEP a] / median[p SUBSEP t SUBSEP b]
}
function target(p, t, a, b, limit, what,    r, q) {
    r = ratio(p, t, a, b)
    # A tree of a few files measures the fixed costs (milliseconds), not the walk.
    if (r == "" || files[t] < 100) return
    # The fastest runs, as a second view where the machine was noisy.
    q = low[p SUBSEP t SUBSEP b] > 0 ? low[p SUBSEP t SUBSEP a] / low[p SUBSEP t SUBSEP b] : 0
    printf "| %s | %s | %s / %s | %.2f | %.2f | %.2f | %s |\n", p, t, a, b, r, q, limit, r <= limit ? "met" : "**not met**"
}
END {
    printf "Measured %s (%s). Medians of the runs; `min-max` shows how noisy the machine was.\n\n", when, machine
    for (p = 1; p <= 2; p++) {
        platform = p == 1 ? "native" : "wine"
        if (!(platform in trees)) continue
        printf "#### %s\n\n", platform == "native" ? "Native (Linux, Release build without sanitizers)" : "Under Wine (the cross build; in-process times)"
        printf "| tree | files | tool | runs | median (s) | min-max (s) | us per file | peak memory (MB) |\n"
        printf "| --- | ---: | --- | ---: | ---: | ---: | ---: | ---: |\n"
        for (i = 1; i <= n; i++) {
            split(rows[i], f, "\t")
            if (f[1] != platform) continue
            printf "| %s | %s | %s | %s | %.3f | %.3f-%.3f | %.2f | %.1f |\n", f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10] / 1024
        }
        printf "\n"
    }
    printf "#### Targets\n\n| platform | tree | times | ratio of medians | ratio of fastest runs | at most | verdict (medians) |\n| --- | --- | --- | ---: | ---: | ---: | --- |\n"
    for (p = 1; p <= 2; p++) {
        platform = p == 1 ? "native" : "wine"
        count = split(trees[platform], list, " ")
        for (i = 1; i <= count; i++) {
            t = list[i]
            if (platform == "native") {
                target(platform, t, "copy", "cp-al", 1.0)
                target(platform, t, "copy", "floor-link", 1.1)
                target(platform, t, "clean", "rm-rf", 1.0)
                target(platform, t, "clean", "floor-delete", 1.1)
                target(platform, t, "split", "copy", 1.3)
                target(platform, t, "verify", "find", 2.0)
            } else {
                target(platform, t, "copy", "floor-link", 1.1)
                target(platform, t, "split", "floor-link", 1.1)
                target(platform, t, "clean", "floor-delete", 1.1)
            }
        }
    }
    split("copy split clean", jobs, " ")
    for (j = 1; j <= 3; j++) {
        big = "native" SUBSEP "balanced-1m" SUBSEP jobs[j]
        small = "native" SUBSEP "balanced-10k" SUBSEP jobs[j]
        if ((big in peak) && (small in peak)) {
            r = peak[big] / peak[small]
            printf "| native | balanced-1m / balanced-10k | peak memory of %s | %.2f | | 1.50 | %s |\n", jobs[j], r, r <= 1.5 ? "met" : "**not met**"
        }
    }
    printf "\nFor orientation, without a target: "
    sep = ""
    count = split(trees["native"], list, " ")
    for (i = 1; i <= count; i++) {
        r = ratio("native", list[i], "split", "fpart")
        if (r != "") { printf "%ssplit / fpart on %s %.2f", sep, list[i], r; sep = "; " }
        r = ratio("native", list[i], "plan", "fpart")
        if (r != "") { printf "%splan / fpart on %s %.2f", sep, list[i], r; sep = "; " }
    }
    printf ".\n"
}' "$results" >results.md

# Time per file against the size of the balanced trees, one line per tool.
plot_data=$(mktemp)
trap 'rm -f "$plot_data"' EXIT
plot=""
for platform in native wine; do
    for tool in $(awk -F'\t' -v p=$platform 'NR > 1 && $1 == p && $2 ~ /^balanced/ { print $4 }' "$results" | awk '!s[$0]++'); do
        awk -F'\t' -v p=$platform -v t="$tool" 'NR > 1 && $1 == p && $4 == t && $2 ~ /^balanced/ { print $3, $9 }' \
            "$results" | sort -n >>"$plot_data"
        printf '\n\n' >>"$plot_data"
        label=$tool
        [ $platform = native ] || label="$tool (Wine)"
        plot="$plot${plot:+, }'$plot_data' index $((${index:--1} + 1)) with linespoints title '$label'"
        index=$((${index:--1} + 1))
    done
done
gnuplot <<EOF
set terminal pngcairo size 1000,640 font ',11'
set output 'results.png'
set title 'Time per file against tree size (balanced trees, medians)'
set logscale xy
set xlabel 'files in the tree'
set ylabel 'microseconds per file'
set key outside right
set grid
plot $plot
EOF

# The README shows the latest figures between its two markers.
awk -v figures=results.md '
/<!-- figures:start -->/ { print; while ((getline line < figures) > 0) print line; skip = 1; next }
/<!-- figures:end -->/ { skip = 0 }
!skip' README.md >README.md.new
mv README.md.new README.md
echo "wrote bench/results.md, bench/results.png and the figures in bench/README.md"
