#!/usr/bin/env bash
# Draws the app's icon (the accent film glyph on the dark poster gradient, as the app's
# poster placeholder shows it) at 256 px and packs it into an .ico with 16 to 256 px images,
# 32 bits per pixel. Usage: make_icon.sh OUT.ico ICON_FONT.ttf
set -euo pipefail
out=$1
font=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 -define gradient:direction=SouthEast gradient:'#1A2233-#1E293B' \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 0,0,255,255,48,48' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -font "$font" -pointsize 184 -fill '#3B82F6' -gravity center -annotate +0+0 $'\ue02c' \
  PNG32:"$work/icon-256.png"
convert "$work/icon-256.png" -define icon:auto-resize=256,128,64,48,32,24,16 "$out"
