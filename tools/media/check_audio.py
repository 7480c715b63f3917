#!/usr/bin/env python3
"""Measures the game's music and effects and checks that they fit the mix.

usage: check_audio.py [Data/Music]

For every file: length, peak and RMS (full scale = 1.0). Music tracks are
decoded from the MP3 (lame --decode honours the encoder delay and padding
written in the LAME header) and must last 45..120 s, stay below 2 MB and
loop without a click: the step from the last sample back to the first must
be no larger than the track's ordinary sample-to-sample steps. Effects must
be 16-bit PCM at 44.1 kHz, short, and start and end near silence.

Mix headroom: the game plays music at volume 180 and each effect at its
slot's volume v, a gain of (v/255)^2.5. The worst case, the music's peak
plus the four loudest effects' peaks, each times its gain, must stay below
full scale. Exits with status 1 if any check fails.
"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

MUSIC = {"bgm-01-01-00.mp3": "race", "bgm-02-01-00.mp3": "results", "bgm-03-00-00.mp3": "menu"}
MUSIC_VOLUME = 180
EFFECT_VOLUME = {
    "se-02.wav": 150, "se-03.wav": 150, "se-04.wav": 150, "se-05.wav": 255,
    "se-06.wav": 126, "se-07.wav": 255, "se-08.wav": 255, "se-09.wav": 126,
    "se-10.wav": 126, "se-11.wav": 100, "se-12.wav": 100, "se-13.wav": 100,
    "se-14.wav": 100, "se-15.wav": 100,
}
MAX_MP3_BYTES = 2 * 1024 * 1024


def gain(volume):
    return (volume / 255.0) ** 2.5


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
    peaks = {}

    def fail(msg):
        failures.append(msg)
        print("  FAIL: " + msg)

    print("%-18s %8s %7s %7s %7s %9s" % ("file", "seconds", "peak", "rms", "dBFS", "seam/step"))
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
            peaks[name] = peak
            ratio = seam / step if step else float("inf")
            print("%-18s %8.2f %7.3f %7.4f %7.1f %9.2f   %s, %.2f MB, %d ch, %d Hz"
                  % (name, secs, peak, rms, 20 * math.log10(rms), ratio, MUSIC[name], size / 1e6, ch, rate))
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
        peaks[name] = peak
        edge = max(abs(data[0]), abs(data[-1])) / 32768.0
        print("%-18s %8.2f %7.3f %7.4f %7.1f %9s   volume %d, gain %.3f, edges %.4f"
              % (name, secs, peak, rms, 20 * math.log10(rms), "", EFFECT_VOLUME[name],
                 gain(EFFECT_VOLUME[name]), edge))
        if not 0.03 <= secs <= 3.0:
            fail("%s lasts %.2f s; effects are short" % (name, secs))
        if edge > 0.02:
            fail("%s does not start and end near silence (%.4f)" % (name, edge))
        if peak < 0.05:
            fail("%s is nearly silent" % name)

    if len(peaks) == len(MUSIC) + len(EFFECT_VOLUME):
        loud = sorted(((peaks[n] * gain(v), n) for n, v in EFFECT_VOLUME.items()), reverse=True)[:4]
        print("\nworst case in the game's mix (peak x gain):")
        worst_music = max(peaks[n] for n in MUSIC) * gain(MUSIC_VOLUME)
        print("  music        %.3f  (loudest track peak x %.3f)" % (worst_music, gain(MUSIC_VOLUME)))
        for level, n in loud:
            print("  %-12s %.3f" % (n, level))
        total = worst_music + sum(level for level, _ in loud)
        print("  sum          %.3f  (must stay below 1.0)" % total)
        if total >= 1.0:
            fail("music plus four effects can reach %.3f of full scale" % total)

    if failures:
        print("\n%d check(s) failed" % len(failures))
        sys.exit(1)
    print("\nall audio checks passed")


if __name__ == "__main__":
    main()
