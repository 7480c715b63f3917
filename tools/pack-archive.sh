#!/bin/sh
# Packs a media folder into the archive the game may read instead of it:
# Data/<DIR> becomes the zip file Data/<DIR>.zarnettodata with the same files
# at its root. Run it from the folder that holds Data/ (the repository root).
#   tools/pack-archive.sh Graphic
set -eu

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 DIR   (packs Data/DIR into Data/DIR.zarnettodata)" >&2
    exit 2
fi
name=${1%/}
source_dir="Data/$name"
if [ ! -d "$source_dir" ]; then
    echo "$0: no folder $source_dir here ($(pwd))" >&2
    exit 1
fi
if ! command -v zip >/dev/null 2>&1; then
    echo "$0: needs zip (apt-get install zip)" >&2
    exit 1
fi

archive="$(cd Data && pwd)/$name.zarnettodata"
# Build beside the target and move it in whole, so a failed run never leaves
# a half-written archive where the game would mount it.
temporary="$archive.tmp"
rm -f "$temporary"
(cd "$source_dir" && zip -X -r -q "$temporary" .)
mv -f "$temporary" "$archive"
echo "$archive"
