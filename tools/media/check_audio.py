#!/usr/bin/env python3
"""Measures the game's music and effects and checks that they fit the mix.

usage: check_audio.py [Data/Music]

For every file: length, peak and RMS (full scale = 1.0). Music tracks are
decoded from the MP3 (lame --decode honours the encoder delay and padding
written in the LAME header) and must last 45..120 s, stay below 2 MB and
loop without a click: the step from the last sample back to the first must
be no larger than the track's ordinary sample-to-sample steps. Effects must
be 16-bit PCM at 44.1 kHz, short, and start and end near silence.

Loudness in the game (ffmpeg's ebur128 filter, EBU R128 / ITU-R BS.1770):
the game plays music at volume 180 and each effect at its slot's volume v,
a gain of (v/255)^2.5 in the mixer's 128 steps, mono effects on both
speakers. Each track's integrated loudness at that gain must lie within
MUSIC_LUFS +- 1.5 LU. An effect's level is its loudness while it sounds
(the integrated loudness of the effect played back to back, so that the
shortest clicks are measured over their own length, not a 400 ms window);
it is printed against the quietest track. No effect the game plays may lie
more than EFFECT_BELOW_MUSIC LU below it: the item sounds, at volume 100
(-20.6 dB), cannot rise above music at -20 LUFS without their peaks
crowding the mix, but they must not vanish under it.

Mix headroom: the worst case, the loudest track's true peak plus the four
loudest effects' true peaks, each at its gain, must stay below full scale.
Exits with status 1 if any check fails.
"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness import measure as loudness, repeats_for  # noqa: E402

MUSIC = {"bgm-01-01-00.mp3": "race", "bgm-02-01-00.mp3": "results", "bgm-03-00-00.mp3": "menu"}
MUSIC_VOLUME = 180
EFFECT_VOLUME = {
    "se-02.wav": 150, "se-03.wav": 150, "se-04.wav": 150, "se-05.wav": 255,
    "se-06.wav": 126, "se-07.wav": 255, "se-08.wav": 255, "se-09.wav": 126,
    "se-10.wav": 126, "se-11.wav": 100, "se-12.wav": 100, "se-13.wav": 100,
    "se-14.wav": 100, "se-15.wav": 100,
}
NEVER_PLAYED = {"se-05.wav"}
MAX_MP3_BYTES = 2 * 1024 * 1024
MUSIC_LUFS = -20.0
EFFECT_BELOW_MUSIC = 8.0


def db_to_linear(db):
    return 10 ** (db / 20.0)


def read_wav(path):
    with wave.open(path, "rb") as w:
        info = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
        data = array.array("h", w.readframes(w.getnframes())) if info[1] == 2 else None
    if data is not None and sys.byteorder == "big":
        data.byteswap()
    return info, data


def measure(ch, data):
    """Peak, RMS, RMS of sample-to-sample steps, seam step (all / 32768)."""
    peak = max(max(data), -min(data)) / 32768.0
    rms = math.sqrt(sum(x * x for x in data) / len(data)) / 32768.0
    step_rms, seam = 0.0, 0.0
    for c in range(ch):
        s = data[c::ch]
        d = sum((s[i + 1] - s[i]) ** 2 for i in range(len(s) - 1)) / (len(s) - 1)
        step_rms = max(step_rms, math.sqrt(d) / 32768.0)
        seam = max(seam, abs(s[-1] - s[0]) / 32768.0)
    return peak, rms, step_rms, seam


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Data/Music"
    failures = []
    peaks = {}  # true peak at the game's gain, linear
    music_lufs, effect_lufs = {}, {}

    def fail(msg):
        failures.append(msg)
        print("  FAIL: " + msg)

    print("%-18s %8s %7s %7s %7s %9s %7s %7s" % ("", "", "file", "file", "file", "", "game", "game"))
    print("%-18s %8s %7s %7s %7s %9s %7s %7s"
          % ("file", "seconds", "peak", "rms", "dBFS", "seam/step", "LUFS", "dBTP"))
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(MUSIC):
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                fail("%s is missing" % name)
                continue
            size = os.path.getsize(path)
            dec = os.path.join(tmp, name + ".wav")
            subprocess.run(["lame", "--decode", "--quiet", path, dec], check=True)
            (ch, width, rate, frames), data = read_wav(dec)
            secs = frames / rate
            peak, rms, step, seam = measure(ch, data)
            lufs, true_peak = loudness(path, MUSIC_VOLUME)
            music_lufs[name] = lufs
            peaks[name] = db_to_linear(true_peak)
            ratio = seam / step if step else float("inf")
            print("%-18s %8.2f %7.3f %7.4f %7.1f %9.2f %7.1f %7.1f   %s, %.2f MB"
                  % (name, secs, peak, rms, 20 * math.log10(rms), ratio, lufs, true_peak, MUSIC[name], size / 1e6))
            if abs(lufs - MUSIC_LUFS) > 1.5:
                fail("%s plays at %.1f LUFS, not %.0f +- 1.5" % (name, lufs, MUSIC_LUFS))
            head = data[: int(0.02 * rate) * ch]
            head_rms = math.sqrt(sum(x * x for x in head) / len(head)) / 32768.0
            if not 45.0 <= secs <= 120.0:
                fail("%s lasts %.2f s, outside 45..120 s" % (name, secs))
            if size > MAX_MP3_BYTES:
                fail("%s is %d bytes, over 2 MB" % (name, size))
            if rate != 44100 or ch != 2:
                fail("%s is not 44.1 kHz stereo" % name)
            if ratio > 3.0:
                fail("%s: the loop seam jumps %.4f, %.1f times the ordinary step" % (name, seam, ratio))
            if head_rms < 0.05 * rms:
                fail("%s starts with a gap of near silence (first 20 ms RMS %.5f)" % (name, head_rms))

    for name in sorted(EFFECT_VOLUME):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            fail("%s is missing" % name)
            continue
        (ch, width, rate, frames), data = read_wav(path)
        if width != 2 or rate != 44100:
            fail("%s is not 16-bit PCM at 44.1 kHz" % name)
            continue
        secs = frames / rate
        peak, rms, step, _seam = measure(ch, data)
        lufs, true_peak = loudness(path, EFFECT_VOLUME[name], repeat=repeats_for(secs))
        effect_lufs[name] = lufs
        peaks[name] = db_to_linear(true_peak)
        edge = max(abs(data[0]), abs(data[-1])) / 32768.0
        print("%-18s %8.2f %7.3f %7.4f %7.1f %9s %7.1f %7.1f   volume %d, edges %.4f"
              % (name, secs, peak, rms, 20 * math.log10(rms), "", lufs, true_peak, EFFECT_VOLUME[name], edge))
        if not 0.03 <= secs <= 3.0:
            fail("%s lasts %.2f s; effects are short" % (name, secs))
        if edge > 0.02:
            fail("%s does not start and end near silence (%.4f)" % (name, edge))
        if peak < 0.05:
            fail("%s is nearly silent" % name)

    if len(peaks) == len(MUSIC) + len(EFFECT_VOLUME):
        quietest = min(music_lufs.values())
        print("\nin the game: music %s LUFS integrated; effects above the quietest track:"
              % " / ".join("%.1f" % music_lufs[n] for n in sorted(MUSIC)))
        for name in sorted(effect_lufs):
            above = effect_lufs[name] - quietest
            print("  %-12s %+5.1f LU%s" % (name, above, "  (never played)" if name in NEVER_PLAYED else ""))
            if name not in NEVER_PLAYED and above < -EFFECT_BELOW_MUSIC:
                fail("%s is %.1f LU under the music" % (name, -above))
        loud = sorted(((peaks[n], n) for n in EFFECT_VOLUME), reverse=True)[:4]
        worst_music = max(peaks[n] for n in MUSIC)
        print("\nworst case in the game's mix (true peaks at the game's gains):")
        print("  music        %.3f" % worst_music)
        for level, n in loud:
            print("  %-12s %.3f" % (n, level))
        total = worst_music + sum(level for level, _ in loud)
        print("  sum          %.3f = %.1f dBFS  (must stay below full scale)" % (total, 20 * math.log10(total)))
        if total >= 1.0:
            fail("music plus four effects can reach %.3f of full scale" % total)

    if failures:
        print("\n%d check(s) failed" % len(failures))
        sys.exit(1)
    print("\nall audio checks passed")


if __name__ == "__main__":
    main()
