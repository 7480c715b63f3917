#!/usr/bin/env python3
"""Brings a rendering of three passes of a score to a loudness in the game.

usage: master_music.py in.wav out.wav pass_seconds game_lufs volume ceiling_dbfs

The whole rendering goes through one gain and ffmpeg's lookahead limiter
(alimiter, its delay compensated), so the limiter's state where the loop is
cut (the second pass) is the same at both ends and the seam stays
continuous. The gain is found by measuring the second pass at the game's
volume and correcting until its integrated loudness is game_lufs.
Prints the gain and the result.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness import measure  # noqa: E402


def limit(src, dst, gain_db, ceiling_db):
    chain = "volume=%.3fdB,alimiter=limit=%.4f:attack=5:release=80:level=false:latency=true" % (
        gain_db, 10 ** (ceiling_db / 20.0))
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", src, "-af", chain,
                    "-c:a", "pcm_s16le", "-bitexact", dst], check=True)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    pass_s, target, volume, ceiling = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])
    loop = dict(start=pass_s, end=2 * pass_s)
    lufs, _ = measure(src, volume, **loop)
    gain = target - lufs
    for _ in range(6):
        limit(src, dst, gain, ceiling)
        lufs, peak = measure(dst, volume, **loop)
        if abs(lufs - target) < 0.1:
            break
        gain += target - lufs  # the limiter takes back part of every step
    print("  gain %+.1f dB, limit %.1f dBFS: %.1f LUFS, true peak %.1f dBFS in the game" % (gain, ceiling, lufs, peak))


if __name__ == "__main__":
    main()
