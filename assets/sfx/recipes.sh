# Sound effect recipes, sourced by tools/media/make-audio.sh.
# Each se_NN writes one effect to "$1" (mono, 44.1 kHz, 16-bit) from sox
# synth chains; $T is a scratch directory and $SF the soundfont.
# Levels are set afterwards by make-audio.sh, so recipes only shape sound.

S="-r 44100 -c 1 -b 16"

# mix OUT IN... : sums the inputs (sox -m scales by 1/n; the level is fixed later).
mix() { local out=$1; shift; sox -m "$@" $S "$out"; }

# Menu confirm: a bright bell-like "pon" on C6 with a touch of octave.
se_02() {
  sox -n $S $T/a.wav synth 0.35 sine 1046.5 fade t 0.002 0.35 0.33
  sox -n $S $T/b.wav synth 0.35 sine 2093 vol 0.35 fade t 0.002 0.18 0.17
  sox -n $S $T/c.wav synth 0.35 sine 3139.5 vol 0.12 fade t 0.001 0.08 0.075
  mix "$1" $T/a.wav $T/b.wav $T/c.wav
}

# Menu cancel: a soft blip falling a fifth, lower and rounder than confirm.
se_03() {
  sox -n $S $T/a.wav synth 0.22 sine 660/440 fade h 0.004 0.22 0.18
  sox -n $S $T/b.wav synth 0.22 triangle 330/220 vol 0.3 fade h 0.004 0.22 0.18
  mix "$1" $T/a.wav $T/b.wav
  sox "$1" $T/c.wav lowpass 2500 && mv $T/c.wav "$1"
}

# Cursor move: a tiny tick with a short tone behind it.
se_04() {
  sox -n $S $T/a.wav synth 0.06 sine 1760 fade t 0.001 0.06 0.055
  sox -n $S $T/b.wav synth 0.012 whitenoise vol 0.4 highpass 3000 fade t 0.0005 0.012 0.011 pad 0 0.048
  mix "$1" $T/a.wav $T/b.wav
}

# Unused slot: a small two-note chime.
se_05() {
  sox -n $S $T/a.wav synth 0.7 sine 1318.5 fade t 0.002 0.7 0.68
  sox -n $S $T/b.wav synth 0.6 sine 1975.5 fade t 0.002 0.6 0.58 pad 0.1 0
  mix "$1" $T/a.wav $T/b.wav
}

# Bump: a soft rubbery thud, a falling low tone over a dull noise knock.
se_06() {
  sox -n $S $T/a.wav synth 0.22 sine 190/55 fade t 0.002 0.22 0.2
  sox -n $S $T/b.wav synth 0.07 brownnoise lowpass 600 fade t 0.001 0.07 0.065 pad 0 0.15
  sox -n $S $T/c.wav synth 0.16 sine 340/260 vol 0.25 tremolo 28 60 fade t 0.002 0.16 0.15 pad 0.02 0.04
  mix "$1" $T/a.wav $T/b.wav $T/c.wav
}

# First finisher: brass fanfare, rendered from our own note list.
se_07() { jingle "$ASSETS/sfx/finish-first.py" "$1" 1.6; }

# Later finishers: a shorter vibraphone and koto call.
se_08() { jingle "$ASSETS/sfx/finish-later.py" "$1" 0.9; }

# Countdown beat: a wood-block knock with a clear A5 beep.
se_09() {
  sox -n $S $T/a.wav synth 0.2 sine 880 fade h 0.003 0.2 0.08
  sox -n $S $T/b.wav synth 0.2 square 880 vol 0.15 lowpass 3000 fade h 0.003 0.2 0.08
  sox -n $S $T/c.wav synth 0.035 pinknoise bandpass 1800 400h fade t 0 0.035 0.03 pad 0 0.165
  mix "$1" $T/a.wav $T/b.wav $T/c.wav
}

# Start signal: an octave higher and held, with a bright edge.
se_10() {
  sox -n $S $T/a.wav synth 0.7 sine 1760 fade h 0.003 0.7 0.35
  sox -n $S $T/b.wav synth 0.7 square 1760 vol 0.12 lowpass 5000 fade h 0.003 0.7 0.35
  sox -n $S $T/c.wav synth 0.7 sine 2640 vol 0.2 fade h 0.003 0.7 0.4
  mix "$1" $T/a.wav $T/b.wav $T/c.wav
}

# Wasabi: a rising whoosh, noise swelling through climbing bands over a sweep.
se_11() {
  local parts=() i=0
  for f in 500 700 950 1300 1750 2300 3000 3800; do
    sox -n $S $T/w$i.wav synth 0.2 pinknoise bandpass $f 0.8q vol $(awk "BEGIN{print 0.5+$i*0.07}") \
      fade h 0.08 0.2 0.08 pad $(awk "BEGIN{print $i*0.09}") $(awk "BEGIN{print (7-$i)*0.09}")
    parts+=($T/w$i.wav); i=$((i+1))
  done
  mix $T/a.wav "${parts[@]}"
  sox -n $S $T/b.wav synth 0.83 sine 220/1760 vol 0.25 fade q 0.1 0.83 0.25
  mix $T/c.wav $T/a.wav $T/b.wav
  sox $T/c.wav "$1" fade q 0.12 -0 0.2
}

# Soy-sauce slick: a wet splat and two drips.
se_12() {
  sox -n $S $T/a.wav synth 0.12 brownnoise lowpass 900 fade t 0.002 0.12 0.11 pad 0 0.3
  sox -n $S $T/b.wav synth 0.06 sine 900/2200 fade t 0.002 0.06 0.05 pad 0.12 0.24
  sox -n $S $T/c.wav synth 0.05 sine 1100/2600 vol 0.6 fade t 0.002 0.05 0.045 pad 0.27 0.1
  mix "$1" $T/a.wav $T/b.wav $T/c.wav
}

# Roe launched: three quick rising pops.
se_13() {
  local i=0 parts=()
  for f in 380 480 600; do
    sox -n $S $T/p$i.wav synth 0.06 sine $f/$((f*2)) fade t 0.001 0.06 0.055 pad $(awk "BEGIN{print $i*0.09}") $(awk "BEGIN{print (2-$i)*0.09+0.02}")
    sox -n $S $T/n$i.wav synth 0.01 whitenoise vol 0.3 lowpass 4000 fade t 0.001 0.01 0.004 pad $(awk "BEGIN{print $i*0.09}") $(awk "BEGIN{print (2-$i)*0.09+0.07}")
    parts+=($T/p$i.wav $T/n$i.wav); i=$((i+1))
  done
  mix "$1" "${parts[@]}"
}

# Roe hit: a squishy burst, a falling wobbly pop over a soft noise splat.
se_14() {
  sox -n $S $T/a.wav synth 0.16 sine 1000/180 tremolo 40 70 fade t 0.001 0.16 0.15
  sox -n $S $T/b.wav synth 0.09 pinknoise lowpass 1500 fade t 0.001 0.09 0.085 pad 0 0.07
  mix "$1" $T/a.wav $T/b.wav
}

# Gari spin: a whirl rising and falling, with a fast warble.
se_15() {
  sox -n $S $T/a.wav synth 0.5 sine 300/900 tremolo 14 70
  sox -n $S $T/b.wav synth 0.5 sine 900/300 tremolo 14 70
  sox $T/a.wav $T/b.wav $T/c.wav splice -q 0.5,0.02
  sox -n $S $T/d1.wav synth 0.5 triangle 150/450 vol 0.3
  sox -n $S $T/d2.wav synth 0.5 triangle 450/150 vol 0.3
  sox $T/d1.wav $T/d2.wav $T/d.wav splice -q 0.5,0.02
  mix $T/e.wav $T/c.wav $T/d.wav
  sox $T/e.wav "$1" fade q 0.05 -0 0.25
}
