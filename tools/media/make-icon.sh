#!/usr/bin/env bash
# Makes the game's application icon from assets/images/icon.svg: a scalable
# SVG that holds everything it draws (tuna.svg put in place of its image) and
# PNGs of 64, 128 and 256 pixels, under dist/icons/. Needs rsvg-convert
# (librsvg2-bin). The results are committed.
set -euo pipefail
cd "$(dirname "$0")/../.."
name=org.zarnetto.Zarnetto
out=dist/icons
mkdir -p "$out"

# The image line becomes the tuna drawing itself, as a nested SVG of the same size.
sed -e '/href="tuna.svg"/{r assets/images/tuna.svg' -e 'd}' assets/images/icon.svg >"$out/$name.svg"
for size in 64 128 256; do
  mkdir -p "$out/$size"
  rsvg-convert -w "$size" -h "$size" "$out/$name.svg" -o "$out/$size/$name.png"
done
echo "icon: done"
