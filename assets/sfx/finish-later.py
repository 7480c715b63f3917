"""Jingle for every later finisher: a brief, friendly two-note call."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "media"))
from score import phrase  # noqa: E402

BPM = 160
BEATS_PER_BAR = 4
BARS = 1


def setup(song):
    return {
        "vib": song.track("vibraphone", 0, 11, volume=110, pan=64, reverb=50),
        "koto": song.track("koto", 1, 107, volume=96, pan=64, reverb=50),
    }


def play(tr, t0):
    phrase(tr["vib"], t0, "E5/.5 G5+C6/1.5", velocity=100)
    phrase(tr["koto"], t0, "E5/.5 C6/1.5", velocity=90)
