"""Race music: a driving rock tune in E minor at 150 bpm.

Drums, a pumping synth bass and overdriven power chords all the way; a
square-wave lead for the verse, a shamisen riff for the second section and
a saw lead with taiko hits and strings for the chorus. Form: groove, A, B,
chorus, A', chorus'; the last chorus ends on B major, which leads back to
the E minor of the groove at the loop point.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "media"))
from score import phrase, steps, chord, root  # noqa: E402

BPM = 150
BEATS_PER_BAR = 4
BARS = 48

CHORDS = {
    "G": [("E", "min"), ("E", "min"), ("C", "maj"), ("D", "maj"),
          ("E", "min"), ("E", "min"), ("C", "maj"), ("D", "maj")],
    "A": [("E", "min"), ("C", "maj"), ("G", "maj"), ("D", "maj"),
          ("E", "min"), ("C", "maj"), ("A", "min"), ("B", "maj")],
    "B": [("A", "min"), ("E", "min"), ("C", "maj"), ("D", "maj"),
          ("A", "min"), ("E", "min"), ("C", "maj"), ("B", "maj")],
    "C": [("C", "maj"), ("D", "maj"), ("E", "min"), ("E", "min"),
          ("C", "maj"), ("D", "maj"), ("B", "maj"), ("B", "maj")],
}
FORM = [("G", 0), ("A", 0), ("B", 0), ("C", 0), ("A", 1), ("C", 1)]

GROOVE_HOOK = [
    "_/4", "_/4", "_/4", "_/4",
    "E5/.5 E5/.5 G5/.5 A5/.5 B5/1 _/1", "D6/.5 B5/.5 A5/.5 G5/.5 E5/1 _/1",
    "G5/.5 G5/.5 A5/.5 B5/.5 C6/1 B5/1", "A5/1 F#5/1 D5/1 _/1",
]
LEAD_A = [
    "E5/.5 G5/.5 B5/1 A5/.5 G5/.5 E5/1", "G5/1.5 E5/.5 C5/1 E5/1",
    "D5/.5 G5/.5 B5/1 D6/1 B5/1", "A5/2 F#5/1 D5/1",
    "E5/.5 G5/.5 B5/1 A5/.5 B5/.5 D6/1", "E6/1.5 D6/.5 C6/1 B5/1",
    "A5/1 C6/1 B5/.5 A5/.5 G5/1", "F#5/2 D#5/1 B4/1",
]
LEAD_A2_END = ["A5/.5 B5/.5 C6/1 E6/1 D6/1", "D#6/2 F#6/1 D#6/1"]
SHAMISEN_B = [
    "A4/.5 C5/.5 E5/.5 A4/.5 D5/.5 E5/.5 G5/.5 E5/.5",
    "E4/.5 G4/.5 B4/.5 E4/.5 A4/.5 B4/.5 D5/.5 B4/.5",
    "C5/.5 E5/.5 G5/.5 C5/.5 D5/.5 E5/.5 G5/.5 A5/.5",
    "D5/.5 F#5/.5 A5/.5 D5/.5 E5/.5 F#5/.5 A5/.5 B5/.5",
]
SHAMISEN_B_END = "B4/.5 D#5/.5 F#5/.5 B4/.5 A5/.5 F#5/.5 D#5/.5 B4/.5"
LEAD_B = ["_/4", "_/4", "_/4", "_/4", "E6/2 D6/2", "B5/4", "C6/1 B5/1 A5/1 G5/1", "F#5/4"]
CHORUS = [
    "G5/1 G5/.5 A5/.5 B5/1 C6/1", "D6/1.5 C6/.5 B5/1 A5/1",
    "B5/2 G5/1 E5/1", "E5/.5 F#5/.5 G5/.5 A5/.5 B5/2",
    "E6/1 D6/.5 C6/.5 B5/1 C6/1", "D6/1.5 E6/.5 F#6/2",
    "D#6/1 B5/1 F#5/1 A5/1", "B5/3 _/1",
]
CHORUS2 = [
    "E6/1 D6/.5 E6/.5 G6/1 E6/1", "F#6/1 E6/.5 D6/.5 A5/2",
    "B5/1 D6/1 E6/1 G6/1", "E6/4",
    "G5/1 A5/.5 B5/.5 C6/1 E6/1", "D6/1 C6/.5 B5/.5 A5/1 D6/1",
    "B5/2 D#6/1 F#6/1", "B5/2 A5/1 F#5/1",
]

KICK, SNARE, HAT, OPEN_HAT, CRASH, RIDE, TOM_HI, TOM_LO = 36, 38, 42, 46, 49, 51, 48, 45


def setup(song):
    return {
        "drums": song.track("drums", 9, 0, volume=112, pan=64, reverb=30),
        "bass": song.track("bass", 1, 38, volume=104, pan=64, reverb=10),
        "gtr": song.track("guitar", 2, 29, volume=74, pan=40, reverb=30),
        "gtr2": song.track("guitar 2", 3, 29, volume=70, pan=88, reverb=30),
        "lead": song.track("square lead", 4, 80, volume=84, pan=60, reverb=50, chorus=20),
        "saw": song.track("saw lead", 5, 81, volume=80, pan=68, reverb=55, chorus=30),
        "shami": song.track("shamisen", 6, 106, volume=96, pan=76, reverb=40),
        "strings": song.track("strings", 7, 50, volume=66, pan=64, reverb=80, chorus=40),
        "taiko": song.track("taiko", 8, 116, volume=96, pan=50, reverb=50),
    }


def drum_bar(d, bt, section, bar):
    last = bar == 7
    first = bar == 0
    if section == "C":
        steps(d, bt, "X.x.X.x.X.x.X.x." if not last else "X.x.X.x.........", KICK, velocity=92)
        steps(d, bt, "....X.......X..." if not last else "....X...........", SNARE, velocity=96)
        steps(d, bt, "x.x.x.x.x.x.x.x." if not last else "x.x.x.x.........", RIDE, velocity=70)
    else:
        steps(d, bt, "X.....x.X.x....." if bar % 2 == 0 else "X.....x.X...x.x.", KICK, velocity=94)
        steps(d, bt, "....X.......X..." if not last else "....X...........", SNARE, velocity=96)
        hats = "x.x.x.x.x.x.x.xo" if section != "B" else "xoxoxoxoxoxoxoxo"
        steps(d, bt, hats if not last else "x.x.x.x.........", HAT, velocity=72)
        if bar % 2 == 1 and not last:
            steps(d, bt, "..............x.", OPEN_HAT, velocity=66)
    if first:
        steps(d, bt, "X", CRASH, velocity=100, length=2)
    if last:
        steps(d, bt + 2, "xxxX", SNARE, velocity=84)
        steps(d, bt + 3, "..xX", TOM_LO, velocity=88)
        steps(d, bt + 3, "xx..", TOM_HI, velocity=84)


def play(tr, t0):
    t = t0
    for section, variant in FORM:
        for bar, ch in enumerate(CHORDS[section]):
            bt = t + bar * 4
            drum_bar(tr["drums"], bt, section, bar)
            r = root(ch[0], 1)
            if r < 28:
                r += 12
            bass = [r, r, r + 12, r, r, r + 12, r, r + 7]
            if section == "C":
                bass = [r, r + 12, r, r + 12, r, r + 12, r + 7, r + 12]
            for i, p in enumerate(bass):
                tr["bass"].note(bt + i * 0.5, 0.42, p, 100 if i % 2 == 0 else 86)
            power = [root(ch[0], 3), root(ch[0], 3) + 7, root(ch[0], 3) + 12]
            if power[0] > 55:
                power = [p - 12 for p in power]
            if section == "C":
                for p in power:
                    tr["gtr"].note(bt, 1.9, p, 92)
                    tr["gtr2"].note(bt + 2, 1.9, p, 88)
                for p in chord(*ch, octave=4):
                    tr["strings"].note(bt, 3.9, p, 70)
                steps(tr["taiko"], bt, "X.......x...x.x." if bar % 2 == 0 else "X.......x.......", 50, velocity=90)
            else:
                rhythm = "x.xxx.xxx.xxx.x." if section != "B" else "X..x..x.X..x..x."
                for i, c in enumerate(rhythm):
                    if c != ".":
                        for p in power:
                            tr["gtr"].note(bt + i * 0.25, 0.22, p, 94 if c == "X" else 80)
                if section == "B":
                    for p in power:
                        tr["gtr2"].note(bt, 3.9, p + 12, 60)
            # Melody.
            if section == "G":
                phrase(tr["shami"], bt, GROOVE_HOOK[bar], velocity=96, expect=4)
            elif section == "A":
                line = LEAD_A[bar]
                if variant == 1 and bar >= 6:
                    line = LEAD_A2_END[bar - 6]
                phrase(tr["lead"], bt, line, velocity=98, expect=4)
                if variant == 1:
                    phrase(tr["shami"], bt, line, velocity=72, transpose=-12, expect=4)
            elif section == "B":
                riff = SHAMISEN_B[bar % 4] if bar != 7 else SHAMISEN_B_END
                phrase(tr["shami"], bt, riff, velocity=92, expect=4)
                phrase(tr["lead"], bt, LEAD_B[bar], velocity=90, legato=1.0, expect=4)
            else:
                line = (CHORUS if variant == 0 else CHORUS2)[bar]
                phrase(tr["saw"], bt, line, velocity=100, expect=4)
                if variant == 1:
                    phrase(tr["lead"], bt, line, velocity=70, transpose=-12, expect=4)
        t += 32
