#!/usr/bin/env bash
# Draws Tavrel's icon (a terminal window with a balance on it) with
# ImageMagick and writes the PNG sizes of the Linux icon theme and the
# Windows .ico beside this script. Run again after changing the drawing;
# the results are kept in the tree so that builds need no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
big=tavrel-256.png
convert -size 256x256 xc:none \
  -fill '#16324f' -stroke '#0b1a2a' -strokewidth 6 -draw 'roundrectangle 8,8 248,248 36,36' \
  -fill '#0b1a2a' -stroke none -draw 'roundrectangle 8,8 248,58 36,36' -draw 'rectangle 8,40 248,58' \
  -fill '#e63946' -draw 'circle 40,33 40,43' -fill '#f4a261' -draw 'circle 72,33 72,43' \
  -fill '#2a9d8f' -draw 'circle 104,33 104,43' \
  -stroke '#f1faee' -strokewidth 10 -draw 'line 128,86 128,206' -draw 'line 58,110 198,110' \
  -draw 'line 88,214 168,214' \
  -strokewidth 6 -draw 'line 70,112 48,164' -draw 'line 70,112 92,164' \
  -draw 'line 186,112 164,164' -draw 'line 186,112 208,164' \
  -fill '#f4a261' -stroke none -draw 'path "M 38,164 L 102,164 A 32,22 0 0,1 38,164 Z"' \
  -draw 'path "M 154,164 L 218,164 A 32,22 0 0,1 154,164 Z"' \
  -fill '#f1faee' -draw 'circle 128,88 128,100' \
  "$big"
for size in 16 32 48 64 128; do
  convert "$big" -resize ${size}x${size} tavrel-$size.png
done
convert tavrel-16.png tavrel-32.png tavrel-48.png tavrel-256.png tavrel.ico
