#!/usr/bin/env python3
"""The gain in dB that brings an effect to its loudness in the game.

usage: effect_level.py FILE VOLUME TARGET_LUFS GAME_MAX_DBTP

FILE is the effect with its peak as high as the file may have it. The
effect is measured as the game plays it at VOLUME (loudness while it sounds,
played back to back; true peak), and the gain is the one that reaches
TARGET_LUFS, unless that would raise the file's peak or put the effect's
true peak in the game above GAME_MAX_DBTP: then the largest gain within
both. Prints the gain
on stdout and what it gives on stderr.
"""
import os
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness import measure, repeats_for  # noqa: E402


def main():
    path, volume = sys.argv[1], int(sys.argv[2])
    target, game_max = float(sys.argv[3]), float(sys.argv[4])
    with wave.open(path, "rb") as w:
        seconds = w.getnframes() / w.getframerate()
    lufs, _ = measure(path, volume, repeat=repeats_for(seconds))
    _, peak = measure(path, volume)
    gain = min(target - lufs, 0.0, game_max - peak)
    bound = "loudness" if gain == target - lufs else ("file peak" if gain == 0.0 else "peak in the game")
    print("  %s: %+.2f dB (by its %s): %.1f LUFS, true peak %.1f dBFS in the game"
          % (os.path.basename(path), gain, bound, lufs + gain, peak + gain), file=sys.stderr)
    print("%.2f" % gain)


if __name__ == "__main__":
    main()
