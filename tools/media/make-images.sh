#!/usr/bin/env bash
# Renders the game's pictures from the SVG sources in assets/images/ into
# Data/Graphic/ (course pictures and backgrounds are made by their own step).
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and the Ume and
# DejaVu fonts (fonts-horai-umefont, fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/../.."
src=assets/images
out=Data/Graphic
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp" "$src/title-en.svg.tmp"' EXIT

# Strip metadata and timestamps so that rebuilding gives identical files;
# pictures with see-through parts stay RGBA, full-screen ones plain RGB.
tidy() { convert "$1" -strip -define png:exclude-chunks=date,time "${2:-PNG32}:$1"; }

render() { # svg-name png-name width height [png-type]
  rsvg-convert -w "$3" -h "$4" "$src/$1.svg" -o "$out/$2"
  tidy "$out/$2" "${5:-PNG32}"
}

render menu-background "sushitile_distort 5.png" 960 600 PNG24
for s in tuna salmon2 squid octopus; do render "$s" "$s.png" 180 100; done
render title "titleZZZZZ.png" 1800 700
# The title's ribbon in English, for players who do not read Japanese (made
# beside title.svg, whose tuna it takes from there).
english_title="$src/title-en.svg.tmp"
sed -e 's|font-family="Ume Gothic" font-weight="bold" font-size="56"|font-family="DejaVu Sans" font-weight="bold" font-size="50"|' \
    -e 's|letter-spacing="18">すし グランプリ<|textLength="560" lengthAdjust="spacingAndGlyphs">SUSHI GRAND PRIX<|' \
    "$src/title.svg" >"$english_title"
grep -q 'SUSHI GRAND PRIX' "$english_title"
rsvg-convert -w 1800 -h 700 "$english_title" -o "$out/titleZZZZZ-en.png"
rm "$english_title"
tidy "$out/titleZZZZZ-en.png"
render sir sir.png 128 128
for n in 3 2 1 0; do render "count$n" "Count$n.png" 256 256; done
convert -size 960x600 xc:'#FFFFFF' "PNG24:$out/Blank.png" && tidy "$out/Blank.png" PNG24
convert -size 960x600 xc:'#0B0D18' "PNG24:$out/Blank2.png" && tidy "$out/Blank2.png" PNG24
render blackhole blackhole.png 64 64
render ikura_dama ikura_dama.png 64 64

# Items: the resting picture, and four frames of popping up on the course:
# a burst of light with a tiny item, small, overshoot, settling.
sized() { # svg size -> 64x64 png on a transparent canvas, centred (cropped if larger)
  rsvg-convert -w "$2" -h "$2" "$src/$1.svg" -o "$tmp/sized.png"
  convert -background none "$tmp/sized.png" -gravity center -extent 64x64 "$3"
  tidy "$3"
}
frame_names() { # item -> names of its four appearance frames
  case "$1" in
    sabi) echo sabi_A sabi_B2 sabi_C sabi_D ;;
    *) echo "$1_A" "$1_B" "$1_C" "$1_D" ;;
  esac
}
for item in soysause sabi gari ikura; do
  render "$item" "$item.png" 64 64
  read -r a b c d <<<"$(frame_names "$item")"
  sized "$item" 20 "$tmp/tiny.png"
  rsvg-convert -w 64 -h 64 "$src/sparkle.svg" -o "$tmp/sparkle.png"
  convert "$tmp/sparkle.png" "$tmp/tiny.png" -compose over -composite "$out/$a.png"
  tidy "$out/$a.png"
  sized "$item" 38 "$out/$b.png"
  sized "$item" 70 "$out/$c.png"
  sized "$item" 60 "$out/$d.png"
done

echo "images: done"
