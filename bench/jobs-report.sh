#!/usr/bin/env bash
# Turns the figures of bench/jobs-bench.sh into the tables of bench/jobs-results.md (between its
# two markers) and bench/jobs-results.png (wall time against threads, one panel per run).
# Usage: bench/jobs-report.sh [FIGURES.tsv...] (default: bench/jobs-results-*.tsv)
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -eq 0 ]; then
    set -- jobs-results-*.tsv
    [ -e "$1" ] || { echo "no bench/jobs-results-*.tsv" >&2; exit 1; }
fi
command -v gnuplot >/dev/null || { echo "missing gnuplot: apt-get install gnuplot-nox" >&2; exit 1; }

tables=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$tables" "$scratch"' EXIT

# One run's tables: the wall times with the goals, then the processor time behind them.
report() {
    awk -F'\t' '
    function grouped(n,    s) {
        s = sprintf("%d", n)
        while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]([,]|$)/, ",&", s)
        return s
    }
    /^#/ {
        # "# FILES files on FS (ROOT), processors CPUS, median of REPS runs, WHEN"
        sub(/^# /, "")
        split($0, w, " ")
        heading = sprintf("%s (%s), %s files, processors %s, median of %s run%s", w[4], \
            substr(w[5], 2, length(w[5]) - 3), grouped(w[1]), substr(w[7], 1, length(w[7]) - 1), \
            w[10], w[10] == 1 ? "" : "s")
        when = $0; sub(/.*runs?, /, "", when)
        next
    }
    $1 == "tool" { next }
    {
        wall[$1, $2] = $3; cpu[$1, $2] = sprintf("%.2f + %.2f", $4, $5)
        if (!($2 in seenThreads) && $1 != "cp-al" && $1 != "rm-rf") {
            seenThreads[$2] = 1; threads[++nt] = $2
        }
    }
    END {
        printf "#### %s\n\nMeasured %s. Wall time in seconds.\n\n", heading, when
        printf "| job |"; for (i = 1; i <= nt; i++) printf " %s |", threads[i]
        printf " peer | best / peer | goal | verdict |\n|"
        for (i = 0; i <= nt + 4; i++) printf " --- |"
        printf "\n"
        split("copy split clean verify", jobs, " ")
        split("cp-al cp-al rm-rf verify", peers, " ")
        split("0.25 0.3 0.3 0.5", goals, " ")
        for (j = 1; j <= 4; j++) {
            job = jobs[j]; peer = peers[j]
            peerTime = peer == "verify" ? wall["verify", threads[1]] : wall[peer, 1]
            best = ""; at = ""
            printf "| %s |", job
            for (i = 1; i <= nt; i++) {
                t = wall[job, threads[i]]
                printf " %.2f |", t
                if (best == "" || t + 0 < best + 0) { best = t; at = threads[i] }
            }
            r = peerTime > 0 ? best / peerTime : 0
            peerName = peer == "verify" ? threads[1] " thread" : (peer == "cp-al" ? "cp -al" : "rm -rf")
            printf " %s %.2f | %.2f at %s | ≤ %.2f | %s |\n", peerName, peerTime, r, at, goals[j], \
                r <= goals[j] + 0 ? "met" : "**not met**"
        }
        printf "\nProcessor time of the same runs, user + system seconds (cp -al %s, rm -rf %s):\n\n", \
            cpu["cp-al", 1], cpu["rm-rf", 1]
        printf "| job |"; for (i = 1; i <= nt; i++) printf " %s |", threads[i]
        printf "\n|"; for (i = 0; i <= nt; i++) printf " --- |"
        printf "\n"
        for (j = 1; j <= 4; j++) {
            printf "| %s |", jobs[j]
            for (i = 1; i <= nt; i++) printf " %s |", cpu[jobs[j], threads[i]]
            printf "\n"
        }
        printf "\n"
    }' "$1"
}

# One panel per run: each job against threads, the peers as level lines.
panels=""
index=0
for figures in "$@"; do
    report "$figures" >>"$tables"
    data=$scratch/$index.dat
    awk -F'\t' '
    /^#/ || $1 == "tool" { next }
    $1 == "cp-al" || $1 == "rm-rf" { peer[$1] = $3; next }
    { wall[$1, $2] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    END {
        printf "# threads copy split clean verify cp-al rm-rf\n"
        for (i = 1; i <= n; i++) {
            t = order[i]
            printf "%s %s %s %s %s %s %s\n", t, wall["copy", t], wall["split", t], wall["clean", t], \
                wall["verify", t], peer["cp-al"], peer["rm-rf"]
        }
    }' "$figures" >"$data"
    title=$(awk '/^#/ {
        n = $2
        while (n ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]([,]|$)/, ",&", n)
        print $5 ", " n " files"; exit
    }' "$figures")
    panels+="set title '$title'
plot '$data' using 1:2 with linespoints lw 2 pt 7 title 'copy', \
     '' using 1:3 with linespoints lw 2 pt 5 title 'split', \
     '' using 1:4 with linespoints lw 2 pt 9 title 'clean', \
     '' using 1:5 with linespoints lw 2 pt 11 title 'verify', \
     '' using 1:6 with lines dt 2 lw 2 lc rgb 'black' title 'cp -al', \
     '' using 1:7 with lines dt 4 lw 2 lc rgb 'dark-grey' title 'rm -rf'
"
    index=$((index + 1))
done
rows=$(((index + 1) / 2))
gnuplot <<EOF
set terminal pngcairo size 1200,$((rows * 450 + 40)) font ',10'
set output 'jobs-results.png'
set multiplot layout $rows,2 title 'Wall time against threads, all pinned to the same processors (medians)'
set logscale x
set xtics (1, 2, 4, 7, 14)
set xrange [0.9:16]
set yrange [0:*]
set xlabel 'threads'
set ylabel 'seconds'
set key outside right
set grid
$panels
unset multiplot
EOF

# The markdown keeps its own text; only what lies between the markers is written anew.
[ -e jobs-results.md ] || printf '<!-- figures:start -->\n<!-- figures:end -->\n' >jobs-results.md
awk -v figures="$tables" '
/<!-- figures:start -->/ { print; while ((getline line < figures) > 0) print line; skip = 1; next }
/<!-- figures:end -->/ { skip = 0 }
!skip' jobs-results.md >jobs-results.md.new
mv jobs-results.md.new jobs-results.md
echo "wrote the tables in bench/jobs-results.md and bench/jobs-results.png"
