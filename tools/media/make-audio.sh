#!/usr/bin/env bash
# Builds Data/Music: the three looping music tracks from our scores in
# assets/music/*.py and the fourteen effects from assets/sfx/.
#
# Music: score -> MIDI (tools/media/render_score.py, three passes of the loop)
# -> fluidsynth with the FluidR3 General MIDI soundfont -> a gentle
# compressor -> gain and a lookahead limiter that bring the loop to its
# loudness in the game (tools/media/master_music.py) -> the second pass cut
# out with the tail of the third folded over its head
# (tools/media/loop_cut.py) -> lame MP3 (VBR, with the LAME header that
# carries encoder delay and padding for gapless looping).
# Effects: sox synth chains and short fluidsynth jingles, each driven into
# the same limiter and then set to its loudness over the music in the game.
# The game's output limiter keeps any pile-up of sounds below full scale.
# Finally tools/media/check_audio.py measures everything (loudness in the
# game with ffmpeg's ebur128) and fails the build if a level, a length or a
# loop seam is off.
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

for tool in sox fluidsynth lame ffmpeg python3; do
  command -v $tool >/dev/null || { echo "make-audio: $tool is missing" >&2; exit 1; }
done
[ -f "$SF" ] || { echo "make-audio: soundfont $SF is missing (Debian package fluid-soundfont-gm)" >&2; exit 1; }

synth_midi() { # MIDI WAV
  fluidsynth -ni -q -F "$2" -r 44100 -g 1.0 -R 1 -C 1 "$SF" "$1" >/dev/null
}

# The game plays music at volume 180; every track sits at MUSIC_LUFS there
# (after the output gain, src/platform/audio/output_levels.h), its peaks held
# below MUSIC_CEILING dBFS in the game by the mastering limiter.
MUSIC_VOLUME=180 MUSIC_LUFS=-20 MUSIC_CEILING=-13
gain_db() { python3 -c "import sys; sys.path.insert(0, 'tools/media'); from loudness import game_gain_db; print('%.2f' % game_gain_db($1))"; }
MUSIC_FILE_CEILING=$(awk -v c=$MUSIC_CEILING -v g="$(gain_db $MUSIC_VOLUME)" 'BEGIN{printf "%.2f", c - g}')

# Music: file, score.
music() {
  local name=$1 score=$2 pass
  pass=$(python3 tools/media/render_score.py "$score" "$T/$name.mid" 3)
  synth_midi "$T/$name.mid" "$T/$name-raw.wav"
  # A gentle compressor over the whole rendering (before the cut, so its
  # state at both ends of the loop is the same) tames the plucked and drum
  # transients before the limiter.
  sox "$T/$name-raw.wav" "$T/$name-full.wav" compand 0.004,0.15 6:-60,-60,-20,-20,0,-9 0 -20
  echo "music $name.mp3: one pass $pass s"
  python3 tools/media/master_music.py "$T/$name-full.wav" "$T/$name-mastered.wav" "$pass" \
    "$MUSIC_LUFS" "$MUSIC_VOLUME" "$MUSIC_FILE_CEILING"
  python3 tools/media/loop_cut.py "$T/$name-mastered.wav" "$T/$name.wav" "$pass" 0.3
  lame --quiet -V 4 -q 2 --noreplaygain "$T/$name.wav" "$OUT/$name.mp3"
}

music bgm-03-00-00 "$ASSETS/music/menu.py"
music bgm-01-01-00 "$ASSETS/music/race.py"
music bgm-02-01-00 "$ASSETS/music/results.py"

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

# Effects: each is driven EFFECT_DRIVE dB into a fast lookahead limiter,
# which packs more loudness under the same peak, then set to its loudness in
# the game: EFFECT_LU above the music unless LOUDER says otherwise. Two
# bounds come first: the file's peak stays at FILE_MAX dBFS, and the
# effect's true peak in the game at EFFECT_MAX_PEAK, so that one effect over
# the music stays under the output limiter's ceiling. Only a pile-up of loud
# sounds reaches the limiter, and it holds that. The bump, repeated while a
# racer leans on a wall, sits a little lower; the chime of slot 5 is never
# played and stays quiet.
EFFECT_DRIVE=12 EFFECT_LU=6 FILE_MAX=-1 EFFECT_MAX_PEAK=-4.5
declare -A VOLUME=(
  [02]=150 [03]=150 [04]=150 [05]=255 [06]=126 [07]=255 [08]=255
  [09]=126 [10]=126 [11]=100 [12]=100 [13]=100 [14]=100 [15]=100
)
declare -A LOUDER=([05]=-3 [06]=4)
declare -A DRIVE=()
for n in 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do
  "se_$n" "$T/se-$n-raw.wav"
  sox "$T/se-$n-raw.wav" "$T/se-$n-norm.wav" gain -n 0
  ffmpeg -hide_banner -loglevel error -y -i "$T/se-$n-norm.wav" -c:a pcm_s16le -bitexact \
    -af "volume=${DRIVE[$n]:-$EFFECT_DRIVE}dB,alimiter=limit=0.9:attack=1:release=40:level=false:latency=true" \
    "$T/se-$n-lim.wav"
  sox "$T/se-$n-lim.wav" "$T/se-$n-full.wav" gain -n $FILE_MAX
  gain=$(python3 tools/media/effect_level.py "$T/se-$n-full.wav" "${VOLUME[$n]}" \
    "$(awk -v m=$MUSIC_LUFS -v l="${LOUDER[$n]:-$EFFECT_LU}" 'BEGIN{print m + l}')" $EFFECT_MAX_PEAK)
  sox "$T/se-$n-full.wav" -r 44100 -c 1 -b 16 "$OUT/se-$n.wav" gain "$gain"
done
echo "effects: se-02.wav .. se-15.wav"

python3 tools/media/check_audio.py "$OUT"
