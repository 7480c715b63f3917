#!/usr/bin/env bash
# Draws the README's pictures of the title and results pages in Japanese and
# English with the game itself (OpenGL offscreen, software rendering, no
# display or sound device needed) into dist/screenshots/:
# title-ja.png, results-ja.png, title-en.png, results-en.png.
#   tools/readme-screenshots.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target zarnetto_readme_screenshots
SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$build/zarnetto_readme_screenshots" dist/screenshots
# Smaller files for the README: the same pixels, without metadata.
for shot in title-ja title-en results-ja results-en; do
  convert "dist/screenshots/$shot.png" -strip -define png:exclude-chunks=date,time -colors 256 "PNG8:dist/screenshots/$shot.png"
done
