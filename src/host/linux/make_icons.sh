#!/usr/bin/env bash
# Lays out the app's icon for the hicolor theme: OUT_DIR/<N>x<N>/apps/velmor.png for every size
# the Windows icon holds, drawn once by the Windows host's make_icon.sh.
# Usage: make_icons.sh OUT_DIR ICON_FONT.ttf
set -euo pipefail
out=$1
font=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/../windows/resources/make_icon.sh" "$work/velmor.ico" "$font"
convert "$work/velmor.ico" PNG32:"$work/frame-%d.png"
for frame in "$work"/frame-*.png; do
  size=$(identify -format '%w' "$frame")
  mkdir -p "$out/${size}x${size}/apps"
  cp "$frame" "$out/${size}x${size}/apps/velmor.png"
done
