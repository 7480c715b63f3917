#!/usr/bin/env python3
"""Turns one of our score files (assets/music/*.py) into a MIDI file.

The score's loop body is written three times in a row, so the audio of the
second pass is the loop as it sounds in the game: its first notes carry the
release and reverb of the body's end, and the third pass gives the material
that is mixed back over the head of the loop (see loop_cut.py).
Prints the length of one pass in seconds.
"""
import importlib.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi import Song  # noqa: E402


def load(path):
    module_spec = importlib.util.spec_from_file_location("score", path)
    mod = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(mod)
    return mod


def main():
    score_path, out_path = sys.argv[1], sys.argv[2]
    passes = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    mod = load(score_path)
    song = Song(mod.BPM, mod.BEATS_PER_BAR)
    tracks = mod.setup(song)
    body = mod.BARS * mod.BEATS_PER_BAR
    for p in range(passes):
        mod.play(tracks, p * body)
    song.write(out_path, passes * body + 2 * mod.BEATS_PER_BAR)
    print("%.6f" % (body * 60.0 / mod.BPM))


if __name__ == "__main__":
    main()
