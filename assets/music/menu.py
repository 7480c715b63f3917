"""Menu music: a calm garden tune in D on the yo pentatonic (D E G A B).

Koto arpeggios over a soft string pad, a koto melody, then the shakuhachi
takes the tune, and a shamisen answers in the last section. Light taiko,
side stick and shaker. Four eight-bar sections: A, B, A', C; C settles on
D so the loop returns to A without a jump.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "media"))
from score import phrase, steps, chord, root  # noqa: E402

BPM = 84
BEATS_PER_BAR = 4
BARS = 32

# One chord a bar, (root, kind), per section.
CHORDS = {
    "A": [("D", "sus2"), ("B", "m7"), ("G", "add9"), ("A", "sus4"),
          ("D", "sus2"), ("E", "m7"), ("G", "add9"), ("A", "sus4")],
    "B": [("E", "m7"), ("G", "add9"), ("D", "sus2"), ("B", "m7"),
          ("E", "m7"), ("G", "add9"), ("A", "sus4"), ("A", "sus4")],
    "C": [("G", "maj7"), ("A", "sus4"), ("B", "m7"), ("B", "m7"),
          ("G", "maj7"), ("A", "sus4"), ("D", "sus2"), ("D", "sus2")],
}
FORM = ["A", "B", "A", "C"]

KOTO_A = [
    "A4/1 D5/.5 E5/.5 A5/2", "G5/.5 E5/.5 D5/1 B4/2", "D5/1 E5/.5 G5/.5 B5/1.5 A5/.5", "A5/3 _/1",
    "B5/1 A5/.5 G5/.5 E5/1 D5/1", "E5/1.5 G5/.5 E5/1 B4/1", "D5/.5 E5/.5 G5/1 A5/1 B5/1", "A5/2 E5/1 _/1",
]
SHAKU_B = [
    "B4/2 D5/1 E5/1", "G5/3 E5/1", "D5/1.5 E5/.5 A4/2", "B4/4",
    "E5/2 G5/1 A5/1", "B5/2 A5/1 G5/1", "A5/1.5 G5/.5 E5/1 D5/1", "E5/4",
]
SHAKU_A2 = [
    "A5/1.5 B5/.5 A5/1 E5/1", "D5/1 E5/.5 D5/.5 B4/2", "G4/1 A4/1 B4/1 D5/1", "E5/2 D5/1 E5/1",
    "A5/2 B5/1 D6/1", "B5/1.5 A5/.5 G5/2", "E5/1 G5/1 A5/1 B5/.5 A5/.5", "A5/4",
]
KOTO_C = [
    "B5/.5 A5/.5 G5/1 E5/1 D5/1", "E5/2 A4/2", "B4/1 D5/1 E5/1 G5/1", "A5/3 _/1",
    "B5/1 D6/1 B5/.5 A5/.5 G5/1", "A5/1.5 E5/.5 D5/2", "E5/1 D5/1 A4/1 B4/1", "D5/3 _/1",
]
SHAMISEN_C = [
    "_/2.5 E5/.5 D5/.5 B4/.5", "_/2 A4/.5 B4/.5 D5/1", "_/2.5 B4/.5 A4/.5 B4/.5", "_/1 D5/.5 E5/.5 D5/.5 B4/.5 A4/1",
    "_/2.5 G5/.5 E5/.5 D5/.5", "_/2 A4/.5 B4/.5 E5/1", "_/2.5 A4/.5 B4/.5 A4/.5", "_/4",
]

# General MIDI drum keys.
SIDE_STICK, SHAKER, HI_WOOD, LO_WOOD = 37, 82, 76, 77


def setup(song):
    return {
        "koto": song.track("koto", 0, 107, volume=105, pan=50, reverb=70),
        "arp": song.track("koto arpeggio", 1, 107, volume=72, pan=84, reverb=70),
        "shaku": song.track("shakuhachi", 2, 77, volume=100, pan=60, reverb=80, chorus=10),
        "shami": song.track("shamisen", 3, 106, volume=82, pan=90, reverb=60),
        "pad": song.track("strings", 4, 49, volume=58, pan=64, reverb=90, chorus=40),
        "bass": song.track("bass", 5, 32, volume=92, pan=64, reverb=30),
        "taiko": song.track("taiko", 6, 116, volume=80, pan=40, reverb=60),
        "perc": song.track("percussion", 9, 0, volume=70, pan=70, reverb=50),
    }


def arpeggio(tr, t, ch, section, bar):
    ps = chord(*ch, octave=3 if ch[0] in "ABG" else 4)
    ps = (ps + [ps[0] + 12, ps[1] + 12])[:5]
    order = [0, 2, 1, 3, 4, 3, 2, 1] if bar % 2 == 0 else [0, 1, 2, 4, 3, 2, 4, 1]
    for i, k in enumerate(order):
        vel = 62 + (10 if i % 4 == 0 else 0) - (8 if section == "A" and bar < 2 else 0)
        tr.note(t + i * 0.5, 0.9, ps[k], vel)


def play(tr, t0):
    t = t0
    for s_index, section in enumerate(FORM):
        second_a = section == "A" and s_index > 0
        for bar, ch in enumerate(CHORDS[section]):
            bt = t + bar * 4
            arpeggio(tr["arp"], bt, ch, section, bar)
            pad = chord(*ch, octave=4 if ch[0] in "CDE" else 3)
            for p in pad:
                tr["pad"].note(bt, 3.95, p, 46 if section != "C" else 54)
            r = root(ch[0], 2)
            if section == "A" and not second_a:
                tr["bass"].note(bt, 3.8, r, 72)
            else:
                tr["bass"].note(bt, 2.8, r, 80)
                tr["bass"].note(bt + 3, 0.45, r + 7, 66)
                tr["bass"].note(bt + 3.5, 0.45, r + 12 if bar % 2 else r + 7, 62)
            # Percussion: a taiko heartbeat, growing through the piece.
            tr["taiko"].note(bt, 1, 50 if bar % 2 == 0 else 45, 84 if bar == 0 else 62)
            if section != "A" or second_a:
                tr["taiko"].note(bt + 2.5, 0.5, 45, 52)
                steps(tr["perc"], bt, "....x.......x...", SIDE_STICK, velocity=58)
                steps(tr["perc"], bt, "o.x.o.x.o.x.o.x.", SHAKER, velocity=52)
            if bar == 7:
                steps(tr["perc"], bt, "........x.x.X...", HI_WOOD, velocity=60)
                steps(tr["taiko"], bt, "............x.xX", 50, velocity=60)
            elif bar == 3:
                steps(tr["perc"], bt, "............o.x.", LO_WOOD, velocity=58)
            # Melodies.
            if section == "A" and not second_a:
                phrase(tr["koto"], bt, KOTO_A[bar], velocity=86, expect=4)
            elif section == "B":
                phrase(tr["shaku"], bt, SHAKU_B[bar], velocity=84, legato=1.0, expect=4)
                if bar >= 4:
                    phrase(tr["koto"], bt, KOTO_A[bar], velocity=60, transpose=-12, expect=4)
            elif second_a:
                phrase(tr["shaku"], bt, SHAKU_A2[bar], velocity=88, legato=1.0, expect=4)
            else:
                phrase(tr["koto"], bt, KOTO_C[bar], velocity=88, expect=4)
                phrase(tr["shami"], bt, SHAMISEN_C[bar], velocity=80, expect=4)
        t += 32
