#!/usr/bin/env bash
# Builds the command line and the folder-swap stress program, then runs one against the other;
# the arguments go to the stress program (tessaline_stress --help), e.g.
#   tests/stress/stress.sh --seconds 60 --jobs clean
# TESSALINE_BUILD names the build tree (build/native by default; another one is configured
# like the native preset when it has no cache yet).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TESSALINE_BUILD:-build/native}
if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ "$build" = build/native ]; then
        cmake --preset native
    else
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON
    fi
fi
cmake --build "$build" --target tessaline_cli_program tessaline_stress
exec "$build/tessaline_stress" --tessaline "$build/tessaline" "$@"
