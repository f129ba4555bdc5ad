#!/usr/bin/env bash
# Installs what building and testing Tessaline needs on Debian 12, as root; does nothing when all
# of it is there already.
set -euo pipefail
packages=(cmake ninja-build g++ clang-format git googletest libgtest-dev libgmock-dev
          g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb x11-utils xdotool
          imagemagick icoutils util-linux clang-14 libclang-rt-14-dev
          dpkg-dev groff-base man-db lintian rsync acl attr genisoimage xorriso)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
