#!/usr/bin/env python3
"""Loudness as the game plays a sound, measured with ffmpeg's ebur128 filter
(EBU R128 / ITU-R BS.1770: K-weighted, gated, in LUFS; true peak in dBFS).

The game plays a sound at a slot volume v with a gain of (v/255)^2.5, set in
the mixer's 128 steps, and plays mono effects on both speakers alike. The
mix then goes through the output stage: a fixed gain and a peak limiter
(src/platform/audio/output_levels.h, whose levels are read from there).
A sound is measured as it leaves the output stage when it plays alone,
that is with the output gain and without the limiter, which a sound that
fits under the ceiling alone never touches.

usage: loudness.py FILE [VOLUME]   prints integrated loudness and true peak
"""
import math
import os
import re
import subprocess
import sys
import wave

MIXER_STEPS = 128
OUTPUT_LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "platform", "audio",
                             "output_levels.h")


def output_level(name):
    """A level of the game's output stage in dB, as its source sets it."""
    with open(OUTPUT_LEVELS) as source:
        return float(re.search(r"constexpr double %s = (-?[\d.]+);" % name, source.read()).group(1))


OUTPUT_GAIN_DB = output_level("kOutputGainDb")
OUTPUT_CEILING_DB = output_level("kOutputCeilingDb")


def mixer_gain(volume):
    """The mixer's linear gain for a slot volume 0..255."""
    return round((volume / 255.0) ** 2.5 * MIXER_STEPS) / MIXER_STEPS


def game_gain(volume):
    """The linear gain from a file to the game's output at a slot volume."""
    return mixer_gain(volume) * 10 ** (OUTPUT_GAIN_DB / 20.0)


def game_gain_db(volume):
    return 20 * math.log10(game_gain(volume))


def is_mono(path):
    if not path.endswith(".wav"):
        return False
    with wave.open(path, "rb") as w:
        return w.getnchannels() == 1


def measure(path, volume=255, repeat=1, start=None, end=None):
    """(integrated LUFS, true peak dBFS) of a file played at a slot volume.

    repeat plays the file back to back that many times: a short effect is
    then measured over its own length rather than a 400 ms window.
    start and end (seconds) measure only that part.
    """
    chain = []
    if start is not None:
        chain.append("atrim=%f:%f" % (start, end))
    if is_mono(path):
        chain.append("pan=stereo|c0=c0|c1=c0")
    chain.append("volume=%.6f" % game_gain(volume))
    chain.append("ebur128=peak=true")
    cmd = ["ffmpeg", "-hide_banner", "-nostats", "-stream_loop", str(repeat - 1), "-i", path,
           "-af", ",".join(chain), "-f", "null", "-"]
    log = subprocess.run(cmd, capture_output=True, text=True, check=True).stderr
    summary = log[log.rindex("Summary:"):]
    lufs = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1))
    return lufs, peak


def repeats_for(seconds):
    """How often to play a short effect back to back to measure it over 2 s."""
    return max(1, math.ceil(2.0 / seconds))


if __name__ == "__main__":
    lufs, peak = measure(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 255)
    print("%.1f LUFS  %.1f dBTP" % (lufs, peak))
