#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not as clang-format would write it.
set -euo pipefail
clang_format=${1:-clang-format}
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0
"$clang_format" --dry-run -Werror "${files[@]}"
