#!/usr/bin/env python3
"""Cuts a seamless loop out of a rendering of three passes of a score.

usage: loop_cut.py rendered.wav loop.wav pass_seconds [xfade_seconds]

The loop is the second pass, [P, 2P). Its head is crossfaded with the audio
that follows the second pass, [2P, 2P + X): that audio is the true
continuation of the loop's last sample, so the fade begins with it (the
seam is continuous) and ends on the second pass's own head. Both pieces
play the same notes, so the crossfade is inaudible; it only folds the
reverb and release tail of the end back over the beginning.
"""
import array
import sys
import wave


def main():
    src, dst, pass_s = sys.argv[1], sys.argv[2], float(sys.argv[3])
    xfade_s = float(sys.argv[4]) if len(sys.argv) > 4 else 0.25
    with wave.open(src, "rb") as w:
        ch, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        assert width == 2, "16-bit input expected"
        p = round(pass_s * rate)
        x = round(xfade_s * rate)
        w.setpos(p)
        body = array.array("h", w.readframes(p))
        tail = array.array("h", w.readframes(x))
    if sys.byteorder == "big":
        body.byteswap()
        tail.byteswap()
    assert len(body) == p * ch and len(tail) == x * ch, "rendering too short"
    for i in range(x):
        # Linear fade: the two signals are nearly identical (correlated), so
        # their weights must sum to one; an equal-power fade would swell them
        # by up to 3 dB mid-fade, above the limiter's ceiling.
        b = i / x
        a = 1.0 - b
        for c in range(ch):
            k = i * ch + c
            v = a * tail[k] + b * body[k]
            body[k] = max(-32768, min(32767, int(round(v))))
    if sys.byteorder == "big":
        body.byteswap()
    with wave.open(dst, "wb") as w:
        w.setnchannels(ch)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(body.tobytes())


if __name__ == "__main__":
    main()
