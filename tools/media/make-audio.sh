#!/usr/bin/env bash
# Builds Data/Music: the three looping music tracks from our scores in
# assets/music/*.py and the fourteen effects from assets/sfx/.
#
# Music: score -> MIDI (tools/media/render_score.py, three passes of the loop)
# -> fluidsynth with the FluidR3 General MIDI soundfont -> the second pass
# cut out with the tail of the third folded over its head
# (tools/media/loop_cut.py) -> level set with sox -> lame MP3 (VBR, with the
# LAME header that carries encoder delay and padding for gapless looping).
# Effects: sox synth chains and short fluidsynth jingles, then each one
# normalised to its own peak level so that the game's mix has headroom.
# Finally tools/media/check_audio.py measures everything and fails the
# build if a level, a length or a loop seam is off.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
ASSETS=$ROOT/assets
OUT=$ROOT/Data/Music
SF=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
export SOX_OPTS="-R"   # repeatable noise and dither: the same sources give the same files
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$OUT"

for tool in sox fluidsynth lame python3; do
  command -v $tool >/dev/null || { echo "make-audio: $tool is missing" >&2; exit 1; }
done
[ -f "$SF" ] || { echo "make-audio: soundfont $SF is missing (Debian package fluid-soundfont-gm)" >&2; exit 1; }

synth_midi() { # MIDI WAV
  fluidsynth -ni -q -F "$2" -r 44100 -g 1.0 -R 1 -C 1 "$SF" "$1" >/dev/null
}

# Music: file, score, peak level in dBFS.
music() {
  local name=$1 score=$2 peak_db=$3 pass
  pass=$(python3 tools/media/render_score.py "$score" "$T/$name.mid" 3)
  synth_midi "$T/$name.mid" "$T/$name-raw.wav"
  # A gentle compressor over the whole rendering (before the cut, so its
  # state at both ends of the loop is the same) tames the plucked and drum
  # transients and lets the tracks sit at an even loudness.
  sox "$T/$name-raw.wav" "$T/$name-full.wav" compand 0.004,0.15 6:-60,-60,-20,-20,0,-9 0 -20
  python3 tools/media/loop_cut.py "$T/$name-full.wav" "$T/$name-loop.wav" "$pass" 0.3
  sox "$T/$name-loop.wav" "$T/$name.wav" gain -n "$peak_db"
  lame --quiet -V 4 -q 2 --noreplaygain "$T/$name.wav" "$OUT/$name.mp3"
  echo "music $name.mp3: one pass $pass s"
}

music bgm-03-00-00 "$ASSETS/music/menu.py" -5
music bgm-01-01-00 "$ASSETS/music/race.py" -9
music bgm-02-01-00 "$ASSETS/music/results.py" -6

# jingle SCORE OUT LENGTH: one pass of a short score, cut to LENGTH seconds
# with a fade over the last fifth.
jingle() {
  local score=$1 out=$2 len=$3
  python3 tools/media/render_score.py "$score" "$T/j.mid" 1 >/dev/null
  synth_midi "$T/j.mid" "$T/j.wav"
  sox "$T/j.wav" -r 44100 -c 1 -b 16 "$out" remix - trim 0 "$len" \
    compand 0.002,0.1 6:-60,-60,-24,-24,0,-10 0 -24 fade t 0 "$len" "$(awk "BEGIN{print $len/5}")"
}

# shellcheck source=../../assets/sfx/recipes.sh
. "$ASSETS/sfx/recipes.sh"

# Effect peak levels (linear, full scale = 1). The game plays slot volumes
# 150 (02-04), 255 (05, 07, 08), 126 (06, 09, 10) and 100 (11-15); these
# peaks keep the music plus any four effects below full scale.
declare -A PEAK=(
  [02]=0.60 [03]=0.50 [04]=0.45 [05]=0.08 [06]=0.75 [07]=0.24 [08]=0.18
  [09]=0.75 [10]=0.75 [11]=0.89 [12]=0.89 [13]=0.89 [14]=0.89 [15]=0.89
)
for n in 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do
  "se_$n" "$T/se-$n-raw.wav"
  db=$(awk "BEGIN{printf \"%.2f\", 20*log(${PEAK[$n]})/log(10)}")
  sox "$T/se-$n-raw.wav" -r 44100 -c 1 -b 16 "$OUT/se-$n.wav" gain -n "$db"
done
echo "effects: se-02.wav .. se-15.wav"

python3 tools/media/check_audio.py "$OUT"
