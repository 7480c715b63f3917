#!/usr/bin/env bash
# Regenerates every media file under Data/ from the sources in assets/.
# The generated files are committed, so players never need this tool chain;
# run it after changing anything in assets/ or tools/media/.
set -euo pipefail
cd "$(dirname "$0")/.."
for step in tools/media/make-images.sh tools/media/make-model.sh tools/media/make-courses.sh tools/media/make-audio.sh; do
  if [ -x "$step" ]; then
    echo "== $step"
    "$step"
  fi
done
