#!/usr/bin/env bash
# Draws Tessaline's icon (tiles linked into a stack) and writes it as an .ico with nine images:
# 48, 32 and 16 pixels, each in 16 colours, 256 colours and 24-bit colour.
# Usage: make-icon.sh OUTPUT.ico   (needs ImageMagick's convert and icoutils' icotool)
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The picture at 256 pixels: a blue tile with a gradient, three overlapping white sheets and a
# chain link across the front one, as hard links tie names to one file.
convert -size 256x256 xc:none \
    \( -size 232x232 gradient:'#2f6fd0-#123a78' \) -geometry +12+12 -composite \
    -fill none -stroke '#0b2550' -strokewidth 6 -draw 'roundrectangle 12,12 243,243 36,36' \
    \( -size 256x256 xc:black -fill white -draw 'roundrectangle 12,12 243,243 36,36' \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -stroke '#0b2550' -strokewidth 5 \
    -fill '#b9d3f5' -draw 'roundrectangle 46,44 176,150 10,10' \
    -fill '#dce9fa' -draw 'roundrectangle 64,70 194,176 10,10' \
    -fill '#ffffff' -draw 'roundrectangle 82,96 212,202 10,10' \
    -fill none -stroke '#2f6fd0' -strokewidth 14 \
    -draw 'ellipse 120,150 26,16 0,360' -draw 'ellipse 170,150 26,16 0,360' \
    "$work/master.png"

args=()
for size in 48 32 16; do
    # Icons carry a 1-bit mask: make the edge either fully opaque or fully clear.
    convert "$work/master.png" -resize ${size}x${size} -channel A -threshold 50% +channel \
        "$work/rgb-$size.png"
    convert "$work/rgb-$size.png" -dither None -colors 16 "PNG8:$work/c16-$size.png"
    convert "$work/rgb-$size.png" -dither FloydSteinberg -colors 256 "PNG8:$work/c256-$size.png"
    args+=(-b 4 "$work/c16-$size.png" -b 8 "$work/c256-$size.png" -b 24 "$work/rgb-$size.png")
done
icotool -c -o "$out" "${args[@]}"
