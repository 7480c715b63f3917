"""Jingle for the first racer over the line: a short brass fanfare in C."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "media"))
from score import phrase  # noqa: E402

BPM = 160
BEATS_PER_BAR = 4
BARS = 1


def setup(song):
    return {
        "tpt": song.track("trumpet", 0, 56, volume=110, pan=64, reverb=50),
        "brass": song.track("brass", 1, 61, volume=100, pan=64, reverb=50),
        "timp": song.track("timpani", 2, 47, volume=100, pan=64, reverb=40),
        "glock": song.track("glockenspiel", 3, 9, volume=80, pan=64, reverb=60),
    }


def play(tr, t0):
    # G C E | G-(held) over a C major chord; about 1.5 s with the release.
    phrase(tr["tpt"], t0, "G4/.33 C5/.33 E5/.34 G5/2.4!", velocity=100, legato=0.9)
    phrase(tr["brass"], t0 + 1, "C4+E4+G4+C5/2.4", velocity=96)
    phrase(tr["timp"], t0, "G2/.33 G2/.33 C2/.34 C2/1", velocity=100)
    phrase(tr["glock"], t0 + 1, "C6+E6+G6/1", velocity=80)
