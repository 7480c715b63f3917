"""Helpers for writing music as code: note names, phrases and step patterns."""

_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    base = _NAMES[name[0].upper()]
    i = 1
    while i < len(name) and name[i] in "#b":
        base += 1 if name[i] == "#" else -1
        i += 1
    return base + 12 * (int(name[i:]) + 1)


def phrase(track, start, text, velocity=90, transpose=0, legato=0.95, expect=None):
    """Writes a phrase such as 'D5/1 E5/.5 _/.5 G5+B5/2!' and returns its length in beats.

    A token is notes joined by '+', '/', the length in beats; '_' is a rest;
    a trailing '!' accents the note, a trailing '~' plays it softer.
    """
    t = start
    for tok in text.split():
        vel = velocity
        while tok[-1] in "!~":
            vel += 18 if tok[-1] == "!" else -18
            tok = tok[:-1]
        notes, length = tok.split("/")
        length = float(length)
        if notes != "_":
            for n in notes.split("+"):
                track.note(t, length * legato, pitch(n) + transpose, vel)
        t += length
    total = t - start
    if expect is not None and abs(total - expect) > 1e-6:
        raise ValueError("phrase lasts %g beats, expected %g: %s" % (total, expect, text))
    return total


def steps(track, start, pattern, note, velocity=90, step=0.25, length=None, swing=0.0):
    """A step pattern: 'X' accent, 'x' normal, 'o' soft, '.' silent; returns its length."""
    levels = {"X": velocity + 20, "x": velocity, "o": velocity - 30}
    for i, c in enumerate(pattern.replace(" ", "")):
        if c in levels:
            t = start + i * step + (swing * step if i % 2 else 0.0)
            track.note(t, length or step * 0.9, note, levels[c])
    return len(pattern.replace(" ", "")) * step


def chord(root, kind="maj", octave=4, inversion=0):
    """Pitches of a chord from its root name (no octave) and kind."""
    shapes = {
        "maj": [0, 4, 7], "min": [0, 3, 7], "sus2": [0, 2, 7], "sus4": [0, 5, 7],
        "7": [0, 4, 7, 10], "m7": [0, 3, 7, 10], "maj7": [0, 4, 7, 11],
        "add9": [0, 4, 7, 14], "madd9": [0, 3, 7, 14], "5": [0, 7, 12],
        "6": [0, 4, 7, 9], "m9": [0, 3, 7, 10, 14], "dim": [0, 3, 6],
    }
    r = pitch(root + str(octave))
    ps = [r + s for s in shapes[kind]]
    for _ in range(inversion):
        ps = ps[1:] + [ps[0] + 12]
    return ps


def root(name, octave):
    return pitch(name + str(octave))
