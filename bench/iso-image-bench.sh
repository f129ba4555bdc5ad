#!/usr/bin/env bash
# Split by image against the count of blocks alone: for each tree, order and medium, the disks each
# count makes, the largest image genisoimage and xorriso master from them (-J -R -joliet-long,
# -print-size) and the disks' mean fill by image; then what the count costs: split --plan at
# 1,000,000 files with and without it. A benchmark, not a test.
#   bash bench/iso-image-bench.sh            # the whole run
#   BENCH_PLAN_FILES=100000 bash bench/iso-image-bench.sh --no-media   # the plan's cost only
# Needs genisoimage and xorriso (tools/setup-debian.sh) and python3. BENCH_WORK (default /tmp)
# holds the trees; the table goes to standard output and build/iso-image-bench.tsv.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_WORK:-/tmp}/tessaline-iso-bench
plan_files=${BENCH_PLAN_FILES:-1000000}
reps=${BENCH_REPS:-3}
native=$repo/build/bench-native
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=OFF >/dev/null
cmake --build "$native" -j6 --target tessaline_make_tree tessaline >/dev/null
tess=$native/tessaline
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
tsv=$repo/build/iso-image-bench.tsv

if [ "${1:-}" != "--no-media" ]; then
    # The mixed tree: albums of large files, a documentation tree of 9,000 small files with long
    # and non-ASCII names, photo folders. Files are sparse.
    python3 - "$work/mixed" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(26)
def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)
for a in range(40):
    album = os.path.join(root, "music", "Artist %d" % (a % 12), "Album number %d – live" % a)
    os.makedirs(album)
    for t in range(12):
        sparse(os.path.join(album, "%02d Track title of song %d.flac" % (t + 1, t)),
               random.randint(20, 60) * 1024 * 1024)
words = ["reference", "guide", "überblick", "configuración", "日本語", "manual", "chapter",
         "appendix", "introduction", "installation"]
docs = os.path.join(root, "docs")
folders = [docs]
os.makedirs(docs)
for f in range(900):
    parent = random.choice(folders)
    path = os.path.join(parent, "-".join(random.choice(words) for _ in range(random.randint(1, 6))) + str(f))
    os.makedirs(path)
    folders.append(path)
for i in range(9000):
    name = " ".join(random.choice(words) for _ in range(random.randint(1, 14)))[:200] + " %d.html" % i
    sparse(os.path.join(random.choice(folders), name), random.randint(0, 60000))
for p in range(30):
    photos = os.path.join(root, "photos", "2026-%02d-%02d holiday" % (p % 12 + 1, p % 28 + 1))
    os.makedirs(photos)
    for i in range(130):
        sparse(os.path.join(photos, "IMG_%04d.JPG" % i), random.randint(2, 9) * 1024 * 1024)
PY
    trees=(mixed)
    # A copy of /usr/share as hard links, where it lies on the same volume.
    if cp -al /usr/share "$work/share" 2>/dev/null; then trees+=(share); fi

    printf 'tree\torder\tmedium\tcount\tdisks\tlargest\tmeanfill\tover\n' >"$tsv"
    for tree in "${trees[@]}"; do
        for medium in cd dvd bd; do
            case $medium in cd) capacity=360000 ;; dvd) capacity=2295104 ;; bd) capacity=12219392 ;; esac
            for order in keep fewest folders; do
                for count in iso none; do
                    out=$work/out
                    rm -rf "$out"
                    "$tess" split -yq "$work/$tree" "$out" --size "$medium" --order "$order" \
                        --image "$count" >/dev/null
                    disks=0 largest=0 total=0 over=0
                    for disk in "$out"/disk*; do
                        g=$(genisoimage -quiet -J -R -joliet-long -print-size "$disk" 2>/dev/null)
                        x=$(xorriso -as mkisofs -J -R -joliet-long -print-size "$disk" 2>/dev/null)
                        image=$((g > x ? g : x))
                        disks=$((disks + 1))
                        total=$((total + image))
                        [ "$image" -le "$largest" ] || largest=$image
                        [ "$image" -le "$capacity" ] || over=$((over + 1))
                    done
                    fill=$(awk -v t="$total" -v d="$disks" -v c="$capacity" \
                        'BEGIN { printf "%.2f", 100 * t / d / c }')
                    printf '%s\t%s\t%s\t%s\t%d\t%d\t%s\t%d\n' "$tree" "$order" "$medium" "$count" \
                        "$disks" "$largest" "$fill" "$over" | tee -a "$tsv"
                done
            done
        done
    done
    rm -rf "$work/out"
fi

# What the count costs: the plan of a balanced tree, with and without it, fastest of reps.
"$native/tessaline_make_tree" balanced "$work/plan" "$plan_files"
for count in none iso; do
    best=""
    for _ in $(seq "$reps"); do
        start=$(date +%s.%N)
        "$tess" split --plan "$work/plan" "$work/plan-out" --size dvd --image "$count" >/dev/null
        end=$(date +%s.%N)
        seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
    done
    printf 'plan\t%s files\t--image %s\t%s s\n' "$plan_files" "$count" "$best" | tee -a "$tsv"
done
