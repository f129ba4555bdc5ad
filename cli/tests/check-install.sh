#!/usr/bin/env bash
# Installs the native build into a fresh prefix and makes its Debian package; fails unless both
# hold the command, its manual page, its bash completion and Debian's changelog and copyright,
# the command runs from there with the manual's version, the page reads cleanly, the
# completion offers the commands, options, media names and folders, and --help, the completion
# and the manual name the same options.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/tessaline share/man/man1/tessaline.1.gz share/bash-completion/completions/tessaline
       share/doc/tessaline/copyright share/doc/tessaline/changelog.gz)
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in "${files[@]}"; do
    [ -f "$work/prefix/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done
page=$work/prefix/share/man/man1/tessaline.1.gz
# The version as the manual's header prints it: .TH NAME SECTION "date" "Tessaline 1.0.0.1" ...
manual_version=$(zcat "$page" | sed -n 's/^\.TH [^"]*"[^"]*" "\([^"]*\)".*/\1/p')
version=$("$work/prefix/bin/tessaline" --version) || { echo "the installed command does not run"; exit 1; }
[ -n "$manual_version" ] && [ "$version" = "$manual_version" ] ||
    { echo "tessaline --version says '$version', the manual '$manual_version'"; exit 1; }
# Every warning of the formatter is an error here: a page that reads wrongly is a broken page.
warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || { echo "the manual page has faults:"; echo "$warnings"; exit 1; }
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'tessaline verify' ||
    { echo "man cannot show the manual page"; exit 1; }

# What the completion offers for the words typed so far, the last one being completed.
completion=$work/prefix/share/bash-completion/completions/tessaline
offered() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessaline
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | tr '\n' ' '
}
expect() {
    local want=$1
    shift
    [ "$(offered "$@")" = "$want" ] || { echo "completing '$*' offers '$(offered "$@")', not '$want'"; exit 1; }
}
expect 'split ' tessaline sp
expect 'clean copy help split verify ' tessaline ''
expect '--help --version ' tessaline --
expect 'dvd dvd-dl ' tessaline split a b --size dv
expect 'bd bd-dl cd dvd dvd-dl ' tessaline split --size ''
expect 'fewest folders ' tessaline split --order f
expect '--dry-run ' tessaline split --d
expect '--no ' tessaline copy --n
expect '--quiet ' tessaline verify --q
expect '--continue ' tessaline copy --co
expect '--dry-run ' tessaline clean --d
expect '--verbose --version ' tessaline split --ve
expect '--version ' tessaline verify --ve
expect '-j ' tessaline split -j
# Nothing offered for a number (printf gives the one empty line).
expect ' ' tessaline copy --jobs ''
# A folder named with a blank is offered as one word.
mkdir -p "$work/names/my photos"
folders=$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessaline
                   printf "%s|" "${COMPREPLY[@]}"' _ "$completion" tessaline copy "$work/names/my")
[ "$folders" = "$work/names/my photos|" ] || { echo "completing a folder with a blank offers '$folders'"; exit 1; }

# The options of each command as its --help lists them, the completion offers them and the
# manual names them: in its SYNOPSIS the long ones of the usage lines, and each with a paragraph
# of its own under OPTIONS.
program=$work/prefix/bin/tessaline
manual=$(zcat "$page" | sed 's/\\-/-/g')
options_in() { grep -oE -- '(^|[][ ,|(])--?[a-z][a-z-]*' | sed 's/^[][ ,|(]//' | sort -u | tr '\n' ' '; }
headings=$(awk '/^\.SH OPTIONS/ {on = 1; next} /^\.SH/ {on = 0} on && previous == ".TP" {print} {previous = $0}' <<<"$manual")
for command in copy split clean verify; do
    help=$("$program" "$command" --help)
    listed=$( (options_in <<<"$help"; echo --version) | tr ' ' '\n' | grep . | sort -u | tr '\n' ' ')
    offered=$(offered tessaline "$command" -)
    [ "$offered" = "$listed" ] || { echo "$command: the completion offers '$offered', --help lists '$listed'"; exit 1; }
    usage=$(sed '/^$/q' <<<"$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
    synopsis=$(sed -n "/^\.B tessaline $command\$/,/^\.br/p" <<<"$manual" | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
    [ "$synopsis" = "$usage" ] || { echo "$command: the manual's SYNOPSIS has '$synopsis', --help '$usage'"; exit 1; }
    for option in $listed; do
        grep -qE -- "(^|[ \"])$option([ \",]|\$)" <<<"$headings" ||
            { echo "the manual has no paragraph for $option of $command"; exit 1; }
    done
done

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in "${files[@]}"; do
    grep -q " ./usr/$file\$" <<<"$contents" || { echo "the package lacks $file:"; echo "$contents"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = tessaline ] || { echo "the package is misnamed"; exit 1; }
echo "installed and packaged: $(basename "$deb")"
