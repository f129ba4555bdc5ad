#!/usr/bin/env bash
# Runs the whole native suite once under valgrind's memcheck: a build without sanitizers (preset
# valgrind), every leak and every invalid access an error. Takes about half a minute here with
# its build (15 cores), a quarter of that once built.
#   tools/valgrind.sh [extra GoogleTest arguments, e.g. --gtest_filter=Copy*]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || {
    echo "valgrind is missing: apt-get install valgrind" >&2
    exit 2
}
cmake --preset valgrind >/dev/null
cmake --build --preset valgrind
valgrind --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --error-exitcode=99 build/valgrind/tessaline_tests "$@"
