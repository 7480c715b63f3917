"""Results music: a bright, celebratory march-pop in C major at 124 bpm.

A brass fanfare theme, a glockenspiel-and-piano middle section, the
trumpet taking the theme again with a rounder ending, and a string bridge
that climbs back to G, the dominant, so the loop returns to the fanfare.
A koto sweep and taiko accents give it the same colour as the menus.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "media"))
from score import phrase, steps, chord, root  # noqa: E402

BPM = 124
BEATS_PER_BAR = 4
BARS = 32

CHORDS = {
    "A": [("C", "maj"), ("F", "maj"), ("G", "maj"), ("C", "maj"),
          ("A", "min"), ("F", "maj"), ("G", "maj"), ("G", "7")],
    "B": [("F", "maj"), ("G", "maj"), ("E", "min"), ("A", "min"),
          ("D", "min"), ("E", "min"), ("F", "maj"), ("G", "maj")],
    "A2": [("C", "maj"), ("F", "maj"), ("G", "maj"), ("C", "maj"),
           ("A", "min"), ("F", "maj"), ("G", "maj"), ("C", "maj")],
    "C": [("F", "maj"), ("C", "maj"), ("D", "min"), ("A", "min"),
          ("F", "maj"), ("C", "maj"), ("D", "min"), ("G", "7")],
}
FORM = ["A", "B", "A2", "C"]

THEME = [
    "G4/.5 C5/.5 E5/.5 G5/.5 C6/2!", "A5/1 C6/.5 A5/.5 F5/2",
    "G5/.5 A5/.5 B5/.5 D6/.5 C6/1 B5/1", "C6/3! _/1",
    "E5/1 A5/1 C6/1 A5/1", "F5/1 A5/.5 C6/.5 D6/2",
    "B5/1 C6/.5 D6/.5 E6/1 D6/1", "D6/2 B5/1 G5/1",
]
THEME2_END = ["D6/1 E6/.5 F6/.5 G6/1 F6/1", "E6/2! C6/2"]
GLOCK_B = [
    "A5/.5 C6/.5 F6/1 E6/1 C6/1", "D6/1.5 B5/.5 G5/2",
    "G5/.5 B5/.5 E6/1 D6/1 B5/1", "C6/3 A5/1",
    "D6/1 F6/1 E6/1 D6/1", "B5/1 E6/1 D6/1 B5/1",
    "C6/1 A5/1 C6/1 F6/1", "G6/2 F6/1 D6/1",
]
STRINGS_C = [
    "A5/2 G5/1 F5/1", "E5/2 G5/2", "F5/2 A5/1 D6/1", "C6/4",
    "C6/2 A5/1 F5/1", "G5/2 E5/1 C5/1", "D5/1 F5/1 A5/1 C6/1", "B5/2 D6/2",
]

KICK, SNARE, HAT, OPEN_HAT, CRASH, TAMB, CLAP = 36, 38, 42, 46, 49, 54, 39


def setup(song):
    return {
        "drums": song.track("drums", 9, 0, volume=100, pan=64, reverb=40),
        "bass": song.track("bass", 1, 33, volume=100, pan=64, reverb=20),
        "piano": song.track("piano", 2, 0, volume=80, pan=44, reverb=50),
        "brass": song.track("brass", 3, 61, volume=88, pan=80, reverb=50),
        "tpt": song.track("trumpet", 4, 56, volume=96, pan=60, reverb=60),
        "glock": song.track("glockenspiel", 5, 9, volume=78, pan=84, reverb=70),
        "strings": song.track("strings", 6, 48, volume=76, pan=64, reverb=80, chorus=30),
        "koto": song.track("koto", 7, 107, volume=80, pan=30, reverb=70),
        "taiko": song.track("taiko", 8, 116, volume=86, pan=50, reverb=60),
    }


def play(tr, t0):
    t = t0
    for section in FORM:
        for bar, ch in enumerate(CHORDS[section]):
            bt = t + bar * 4
            d = tr["drums"]
            steps(d, bt, "X.....x.X.....x." if bar % 2 == 0 else "X.....x.X.x...x.", KICK, velocity=90)
            steps(d, bt, "....X.......X...", SNARE, velocity=88)
            steps(d, bt, "x.x.x.x.x.x.x.x.", HAT, velocity=64)
            if section in ("B", "A2"):
                steps(d, bt, "..x...x...x...x.", TAMB, velocity=62)
            if section == "A2" and bar % 2 == 1:
                steps(d, bt, "....x.......x...", CLAP, velocity=74)
            if bar == 0:
                steps(d, bt, "X", CRASH, velocity=96, length=2)
                tr["taiko"].note(bt, 1, 50, 100)
            if bar == 7:
                steps(d, bt + 2, "xxxX", SNARE, velocity=80)
                steps(tr["taiko"], bt, "........X.x.X.XX", 50, velocity=80)
            # Bass: root-fifth walk.
            r = root(ch[0], 2)
            if r > 45:
                r -= 12
            walk = [r, r + 7, r + 12, r + 7] if bar % 2 == 0 else [r, r + 4 if ch[1] != "min" else r + 3, r + 7, r + 12]
            for i, p in enumerate(walk):
                tr["bass"].note(bt + i, 0.9, p, 96 if i == 0 else 84)
            # Piano comping on the off beats.
            voicing = chord(ch[0], "maj" if ch[1] == "7" else ch[1], octave=4 if ch[0] in "CD" else 3, inversion=1)
            for i in range(4):
                for p in voicing:
                    tr["piano"].note(bt + i + 0.5, 0.4, p, 70 if section != "B" else 78)
            # Brass stabs in the fanfare sections, held chords in the bridge.
            if section in ("A", "A2"):
                for p in chord(*ch, octave=4):
                    tr["brass"].note(bt, 0.9, p, 90)
                    tr["brass"].note(bt + 2.5, 0.4, p, 80)
                line = THEME[bar]
                if section == "A2" and bar >= 6:
                    line = THEME2_END[bar - 6]
                if section == "A":
                    phrase(tr["brass"], bt, line, velocity=92, expect=4)
                else:
                    phrase(tr["tpt"], bt, line, velocity=98, expect=4)
                    phrase(tr["glock"], bt, line, velocity=58, transpose=12, expect=4)
            elif section == "B":
                phrase(tr["glock"], bt, GLOCK_B[bar], velocity=88, expect=4)
                phrase(tr["piano"], bt, GLOCK_B[bar], velocity=76, transpose=-12, expect=4)
                for p in chord(*ch, octave=4):
                    tr["strings"].note(bt, 3.9, p, 56)
            else:
                phrase(tr["strings"], bt, STRINGS_C[bar], velocity=90, legato=1.0, expect=4)
                for p in chord(*ch, octave=3):
                    tr["strings"].note(bt, 3.9, p, 60)
                phrase(tr["tpt"], bt, "_/3 " + ("G5/.5 A5/.5" if bar % 2 else "C6/.5 B5/.5"), velocity=72, expect=4)
            if bar == 7 and section in ("B", "C"):
                # A koto sweep up the scale into the next section.
                for i, n in enumerate(["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"]):
                    phrase(tr["koto"], bt + 2 + i * 0.25, n + "/.25", velocity=70 + i * 4)
        t += 32
