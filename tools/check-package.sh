#!/usr/bin/env bash
# Builds the Debian package from the release configuration and fails on any error or warning of
# lintian, Debian's own check of a package.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset package >/dev/null
deb=$(ls build/release/package/tessaline_*.deb)
# Run as root, lintian notes it on standard error; only its tags count.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'root privileges' >&2)
echo "lintian passes $(basename "$deb")"
