#!/usr/bin/env bash
# Puts the installed fonts where the game looks for them and makes the folder
# for the players' key bindings. The players' own files are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

copy_font() {  # source target
  if [ ! -f "$2" ] || ! cmp -s "$1" "$2"; then cp "$1" "$2"; fi
}
copy_font /usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf Data/Font/ume-tmo3.ttf
# The display face of the menus' unused title font: a Japanese brush face.
copy_font /usr/share/fonts/truetype/aoyagi-soseki/aoyagi-soseki.ttf Data/Font/dejima-mincho-r227.ttf
mkdir -p Data/Config
