"""A tiny Standard MIDI File (format 1) writer, enough for our own scores.

Times are given in beats (quarter notes, floats); they are turned into ticks
at 480 per beat when the file is written.
"""
import struct

TPQ = 480


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name, channel, program=0, volume=100, pan=64,
                 reverb=40, chorus=0):
        self.name = name
        self.channel = channel
        self.events = []  # (tick, order, bytes); order puts note-offs first
        ch = channel
        self._add(0, 0, bytes([0xC0 | ch, program & 0x7F]))
        self.cc(0, 7, volume)
        self.cc(0, 10, pan)
        self.cc(0, 91, reverb)
        self.cc(0, 93, chorus)

    def _add(self, tick, order, data):
        self.events.append((tick, order, data))

    def cc(self, beat, ctrl, value):
        self._add(round(beat * TPQ), 1, bytes([0xB0 | self.channel, ctrl, max(0, min(127, int(value)))]))

    def program(self, beat, program):
        self._add(round(beat * TPQ), 1, bytes([0xC0 | self.channel, program & 0x7F]))

    def bend(self, beat, value):
        """Pitch bend, value -8192..8191."""
        v = max(0, min(16383, int(value) + 8192))
        self._add(round(beat * TPQ), 1, bytes([0xE0 | self.channel, v & 0x7F, v >> 7]))

    def note(self, beat, length, pitch, velocity=90):
        if pitch is None:
            return
        pitch = int(pitch)
        if not 0 <= pitch <= 127:
            raise ValueError("pitch out of range: %r" % pitch)
        on = round(beat * TPQ)
        off = max(on + 1, round((beat + length) * TPQ))
        vel = max(1, min(127, int(velocity)))
        self._add(on, 2, bytes([0x90 | self.channel, pitch, vel]))
        self._add(off, 0, bytes([0x80 | self.channel, pitch, 0]))

    def chunk(self):
        data = bytearray()
        name = self.name.encode("ascii")
        data += b"\x00\xff\x03" + _varlen(len(name)) + name
        last = 0
        for tick, _order, ev in sorted(self.events, key=lambda e: (e[0], e[1])):
            data += _varlen(tick - last) + ev
            last = tick
        data += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


class Song:
    def __init__(self, bpm, beats_per_bar=4):
        self.bpm = bpm
        self.beats_per_bar = beats_per_bar
        self.tracks = []

    def track(self, *args, **kw):
        t = Track(*args, **kw)
        self.tracks.append(t)
        return t

    def write(self, path, end_beat):
        tempo = round(60_000_000 / self.bpm)
        conductor = bytearray()
        conductor += b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big")
        conductor += b"\x00\xff\x58\x04" + bytes([self.beats_per_bar, 2, 24, 8])
        conductor += _varlen(round(end_beat * TPQ)) + b"\xff\x2f\x00"
        chunks = [b"MTrk" + struct.pack(">I", len(conductor)) + bytes(conductor)]
        chunks += [t.chunk() for t in self.tracks]
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TPQ))
            for c in chunks:
                f.write(c)
