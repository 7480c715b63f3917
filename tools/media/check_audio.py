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
speakers; the mix then goes through the output stage, a fixed gain and a
peak limiter (src/platform/audio/output_levels.h). Each track's integrated
loudness there must lie within MUSIC_LUFS +- 1.5 LU. An effect's level is
its loudness while it sounds (the integrated loudness of the effect played
back to back, so that the shortest clicks are measured over their own
length, not a 400 ms window); it is printed against the loudest track, and
every effect the game plays must lie at least EFFECT_ABOVE_MUSIC LU above
it. One effect over the music must stay under the limiter's ceiling (true
peaks added), so the limiter only ever acts on a pile-up.

Mix headroom: the worst case, the loudest track with the four effects of
the highest peaks started so that all their peaks fall on the track's own
highest peak and swing the same way, each at its gain, is run through the game's own output stage
(the zarnetto_limit tool of a build: set ZARNETTO_LIMIT, or build the
target in build-test/ or build/); what leaves it must stay under the
ceiling, which is below full scale.
Exits with status 1 if any check fails.
"""
import array
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness import OUTPUT_CEILING_DB, measure as loudness, mixer_gain, repeats_for  # noqa: E402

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
EFFECT_ABOVE_MUSIC = 4.0
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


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


def limiter_tool():
    """The zarnetto_limit tool of a build, or None."""
    candidates = [os.environ.get("ZARNETTO_LIMIT", "")]
    candidates += [os.path.join(ROOT, build, "zarnetto_limit") for build in ("build-test", "build", "build-perf")]
    return next((c for c in candidates if c and os.access(c, os.X_OK)), None)


def peak_frame(ch, data):
    """Frame of the largest sample."""
    index = max(range(len(data)), key=lambda i: abs(data[i]))
    return index // ch


def worst_case(samples, peaks, fail):
    """The loudest track and the four effects of the highest true peaks,
    every peak on the same frame, through the game's output stage."""
    music = max(MUSIC, key=lambda n: peaks[n])
    effects = sorted(EFFECT_VOLUME, key=lambda n: peaks[n], reverse=True)[:4]
    print("\nworst case in the game's mix (true peaks at the game's gains, before the limiter):")
    print("  %-12s %.3f" % (music, peaks[music]))
    for n in effects:
        print("  %-12s %.3f" % (n, peaks[n]))
    total = peaks[music] + sum(peaks[n] for n in effects)
    print("  sum          %.3f = %+.1f dBFS" % (total, 20 * math.log10(total)))

    ch, data = samples[music]
    rate = 44100
    centre = peak_frame(ch, data)
    side = max(range(ch), key=lambda c: abs(data[centre * ch + c]))
    sign = 1 if data[centre * ch + side] >= 0 else -1
    start, end = max(0, centre - rate), min(len(data) // ch, centre + rate)
    gain = mixer_gain(MUSIC_VOLUME) / 32768.0
    mix = [[data[f * ch + c] * gain for c in range(2)] for f in range(start, end)]
    for n in effects:
        ech, edata = samples[n]
        top = peak_frame(ech, edata)
        offset = centre - top - start
        # The effect's peak swings the same way as the music's.
        egain = mixer_gain(EFFECT_VOLUME[n]) / 32768.0 * sign * (1 if edata[top * ech] >= 0 else -1)
        for f in range(len(edata) // ech):
            if 0 <= f + offset < len(mix):
                for c in range(2):
                    mix[f + offset][c] += edata[f * ech + min(c, ech - 1)] * egain
    tool = limiter_tool()
    if not tool:
        fail("no zarnetto_limit tool to run the worst case through the output stage "
             "(cmake --build build-test --target zarnetto_limit, or set ZARNETTO_LIMIT)")
        return
    raw = b"".join(struct.pack("<ff", left, right) for left, right in mix)
    out = subprocess.run([tool, str(rate), "2"], input=raw, capture_output=True, check=True).stdout.decode()
    result = {k: float(v) for k, v in (line.split() for line in out.splitlines())}
    print("  through the output stage (%s): %.3f of full scale mixed, %.3f after the output gain,"
          % (os.path.relpath(tool, ROOT), result["input_peak"], result["raised_peak"]))
    print("  %.3f = %.1f dBFS out (ceiling %.3f); the limiter takes up to %.1f dB for %.0f ms"
          % (result["output_peak"], 20 * math.log10(result["output_peak"]), result["ceiling"],
             result["deepest_reduction_db"], result["limited_ms"]))
    if result["output_peak"] > result["ceiling"] + 1e-4:
        fail("the worst case leaves the output stage at %.3f, over its ceiling" % result["output_peak"])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Data/Music"
    failures = []
    peaks = {}  # true peak at the game's gain, linear
    music_lufs, effect_lufs = {}, {}
    samples = {}  # name: (channels, 16-bit samples)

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
            samples[name] = (ch, data)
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
        samples[name] = (ch, data)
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
        if true_peak < -26.0:
            fail("%s is nearly silent (true peak %.1f dBFS in the game)" % (name, true_peak))

    if len(peaks) == len(MUSIC) + len(EFFECT_VOLUME):
        loudest = max(music_lufs.values())
        ceiling = db_to_linear(OUTPUT_CEILING_DB)
        worst_music = max(peaks[n] for n in MUSIC)
        print("\nin the game: music %s LUFS integrated; effects above the loudest track, and their true"
              " peak over the music's (under the ceiling %.3f):"
              % (" / ".join("%.1f" % music_lufs[n] for n in sorted(MUSIC)), ceiling))
        for name in sorted(effect_lufs):
            above = effect_lufs[name] - loudest
            with_music = worst_music + peaks[name]
            print("  %-12s %+5.1f LU   %.3f%s" % (name, above, with_music,
                                                "  (never played)" if name in NEVER_PLAYED else ""))
            if name not in NEVER_PLAYED and above < EFFECT_ABOVE_MUSIC:
                fail("%s is only %+.1f LU over the music, not %+.0f" % (name, above, EFFECT_ABOVE_MUSIC))
            if with_music >= ceiling:
                fail("%s over the music reaches the limiter (%.3f)" % (name, with_music))
        worst_case(samples, peaks, fail)

    if failures:
        print("\n%d check(s) failed" % len(failures))
        sys.exit(1)
    print("\nall audio checks passed")


if __name__ == "__main__":
    main()
