#!/usr/bin/env bash
# Installs the native build into a fresh prefix and makes its Debian package; fails unless both
# hold the command and its manual page, the command runs from there and the page reads cleanly.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/tessaline share/man/man1/tessaline.1; do
    [ -f "$work/prefix/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done
"$work/prefix/bin/tessaline" --version | grep -qx 'tessaline [0-9.]*' ||
    { echo "the installed command does not run"; exit 1; }
# Every warning of the formatter is an error here: a page that reads wrongly is a broken page.
warnings=$(groff -man -ww -z "$work/prefix/share/man/man1/tessaline.1" 2>&1)
[ -z "$warnings" ] || { echo "the manual page has faults:"; echo "$warnings"; exit 1; }
MANWIDTH=80 man -l "$work/prefix/share/man/man1/tessaline.1" 2>/dev/null | grep -q 'tessaline verify' ||
    { echo "man cannot show the manual page"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tessaline ./usr/share/man/man1/tessaline.1; do
    grep -q " $file\$" <<<"$contents" || { echo "the package lacks $file:"; echo "$contents"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = tessaline ] || { echo "the package is misnamed"; exit 1; }
echo "installed and packaged: $(basename "$deb")"
