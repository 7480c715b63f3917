#!/usr/bin/env python3
"""Drives one racer of a game window by key presses, as a player would.

Used by tools/two_windows.sh. It looks at the window over the X connection
(the racer's name tag, "1P" in pure red, "2P" in pure blue..., sits just
above its sushi), follows the course's centre line a little on the inside
with free steering (W/A/S/D point the sushi, Z accelerates, X brakes, which
also turns quicker) and brakes while the sushi moves well away from its aim.
The keys go to that window alone through xdotool. It stops, with every key
let go, when the race is over (its done file, or the tag gone for long), or
at its time limit.

    two_windows_pilot.py [options] DISPLAY WINDOW SEAT

SEAT is the racer's seat (1-4). --start-seat (a computer's seat): no key is
pressed until that racer moves off, so the first press comes after the start.
--other-window: the other machine's window; at the start the sushi is
turned on the spot and both windows are watched for when they show it. --done-file: stop once it exists (the
machine's replay, written when the race's end is confirmed). Past the last
lap the sushi is left alone.
"""
import argparse
import math
import os
import re
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "media"))
import course_geometry as geo  # noqa: E402

# Each seat's name tag colour as the window's 32-bit pixels hold it (B, G, R).
TAG_PIXEL = {1: b"\x00\x00\xff", 2: b"\xff\x00\x00", 3: b"\x38\x8c\xad", 4: b"\x00\xff\x00"}
WINDOW_W, WINDOW_H = 960, 600
# The tag is written this far above and left of the sushi's middle; the course
# is drawn one pixel a unit, centred in the window.
TAG_ABOVE_SUSHI, TAG_LEFT_OF_SUSHI = 40, 5
LOOK_AHEAD = 85.0         # how far along the centre line the sushi aims
AIM_INSIDE = 20.0         # and how far inside of it
BRAKE_BELOW_COS = 0.6     # brake while the motion is more than about 53 degrees off the aim
MOTION_SECONDS = 0.8      # the motion is judged over this last stretch of time
GONE_AFTER_RACE = 30.0    # seconds without the tag once the race was seen
# A look reads only the box round where the tag was last (a whole window
# costs the X server and this pilot a hundred times the work); a look that
# misses it reads the whole window.
TAG_BOX_HALF = 120
LOOK_EVERY = 0.03         # seconds between looks: a frame is 16 ms or more
TRACE = bool(os.environ.get("PILOT_TRACE"))


class XConnection:
    """Just enough of the X protocol to read a window's pixels."""

    def __init__(self, display):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect("/tmp/.X11-unix/X%d" % display)
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        if head[0] != 1:
            raise SystemExit("pilot: the X server refused the connection")
        self._read(struct.unpack("<H", head[6:8])[0] * 4)

    def _read(self, n):
        buf = bytearray()
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                raise EOFError("X connection closed")
            buf += chunk
        return bytes(buf)

    def pixels(self, window, box=(0, 0, WINDOW_W, WINDOW_H)):
        """The window's box (x, y, width, height) as 32-bit pixels, or None
        once the window is gone."""
        x, y, w, h = box
        self.sock.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, window, x, y, w, h, 0xFFFFFFFF))
        head = self._read(32)
        if head[0] != 1:
            return None
        return self._read(struct.unpack("<I", head[4:8])[0] * 4)


def find_tag(pixels, pattern, box=(0, 0, WINDOW_W, WINDOW_H)):
    """Middle of the tag's pixels, in window pixels; None when not in the box
    the pixels are of."""
    xs = ys = count = 0
    width = box[2]
    for m in re.finditer(re.escape(pattern), pixels):
        if m.start() % 4:
            continue
        i = m.start() // 4
        xs += i % width
        ys += i // width
        count += 1
    if count < 8:
        return None
    return box[0] + xs / count, box[1] + ys / count


def box_round(tag, half=TAG_BOX_HALF):
    """The box of the window round a tag seen last, where the next look
    finds it: the tag moves a few pixels a frame."""
    x = min(max(int(tag[0]) - half, 0), WINDOW_W - 2 * half)
    y = min(max(int(tag[1]) - half, 0), WINDOW_H - 2 * half)
    return x, y, 2 * half, 2 * half


def nearest_s(course, x, z, around=None):
    best, best_d = 0.0, float("inf")
    for smp in course.samples:
        if around is not None:
            ahead = (smp.s - around) % course.length
            if not (ahead < 260 or ahead > course.length - 60):
                continue
        d = (smp.x - x) ** 2 + (smp.z - z) ** 2
        if d < best_d:
            best, best_d = smp.s, d
    # between samples: project onto the line there
    cx, cz, d = course.at(best)
    return (best + (x - cx) * d[0] + (z - cz) * d[1]) % course.length


def wait_for_start(x11, window, pattern, deadline):
    first = None
    while time.monotonic() < deadline:
        pixels = x11.pixels(window)
        if pixels is None:
            return False
        tag = find_tag(pixels, pattern)
        if tag and first is None:
            first = tag
        elif tag and math.hypot(tag[0] - first[0], tag[1] - first[1]) > 6:
            return True
        time.sleep(0.05)
    return False


def world(tag):
    return tag[0] + TAG_LEFT_OF_SUSHI - WINDOW_W / 2, WINDOW_H / 2 - tag[1] - TAG_ABOVE_SUSHI


def steering_keys(dx, dz):
    """The direction keys nearest to pointing along (dx, dz), x right, z up."""
    n = math.hypot(dx, dz) or 1.0
    keys = set()
    if dx > 0.38 * n:
        keys.add("d")
    elif dx < -0.38 * n:
        keys.add("a")
    if dz > 0.38 * n:
        keys.add("w")
    elif dz < -0.38 * n:
        keys.add("s")
    return keys


def box_changes(before, after, centre, half=26):
    """Pixels of the box round centre that changed clearly between two pictures."""
    cx, cy = int(centre[0]), int(centre[1])
    changed = 0
    for y in range(max(0, cy - half), min(WINDOW_H, cy + half)):
        row = (y * WINDOW_W + max(0, cx - half)) * 4
        end = (y * WINDOW_W + min(WINDOW_W, cx + half)) * 4
        for i in range(row, end, 4):
            if (abs(before[i] - after[i]) > 40 or abs(before[i + 1] - after[i + 1]) > 40 or
                    abs(before[i + 2] - after[i + 2]) > 40):
                changed += 1
    return changed


def steer_test(x11, windows, pattern, press, say):
    """Holds a steering key on the standing sushi and reports when each
    window shows it turning: a player's own window should show it at once,
    the other machine's once the input has arrived."""
    before = [x11.pixels(w) for w in windows]
    if any(p is None for p in before):
        return
    tag = find_tag(before[0], pattern)
    if tag is None:
        return
    sushi = (tag[0] + TAG_LEFT_OF_SUSHI, tag[1] + TAG_ABOVE_SUSHI)
    seen = [None] * len(windows)
    pressed = time.monotonic()
    press({"w"})
    while time.monotonic() - pressed < 5 and None in seen:
        for k, w in enumerate(windows):
            if seen[k] is not None:
                continue
            now = x11.pixels(w)
            if now is not None and box_changes(before[k], now, sushi) > 40:
                seen[k] = time.monotonic() - pressed
    press(set())
    names = ["this window", "the other window"]
    say("the sushi turned on its up key: " + ", ".join(
        "%s after %s" % (names[k], "%.0f ms" % (seen[k] * 1000) if seen[k] is not None else "more than 5 s")
        for k in range(len(windows))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("display", type=int)
    parser.add_argument("window", type=lambda v: int(v, 0))
    parser.add_argument("seat", type=int, choices=sorted(TAG_PIXEL))
    parser.add_argument("--course", default="o_lane", choices=geo.COURSE_NAMES)
    parser.add_argument("--laps", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=600.0)
    parser.add_argument("--start-seat", type=int, default=0, choices=[0] + sorted(TAG_PIXEL))
    parser.add_argument("--other-window", type=lambda v: int(v, 0), default=0)
    parser.add_argument("--done-file")
    args = parser.parse_args()
    course = geo.Course(geo.load_description(args.course))
    inside = AIM_INSIDE if course.ccw else -AIM_INSIDE
    x11 = XConnection(args.display)
    pattern = TAG_PIXEL[args.seat]
    window, seat = args.window, args.seat
    held = set()

    def press(keys):
        change = []
        for key in sorted(held - keys):
            change += ["keyup", "--window", str(window), key]
        for key in sorted(keys - held):
            change += ["keydown", "--window", str(window), key]
        if change:
            subprocess.run(["xdotool"] + change, check=False,
                           env=dict(os.environ, DISPLAY=":%d" % args.display))
        held.clear()
        held.update(keys)

    def say(text):
        print("pilot %d: %s" % (seat, text), flush=True)

    start = time.monotonic()
    deadline = start + args.seconds
    if args.start_seat and not wait_for_start(x11, window, TAG_PIXEL[args.start_seat], deadline):
        say("seat %d never moved off: no race" % args.start_seat)
        return 1
    say("the race is on after %.1f s" % (time.monotonic() - start))
    steer_test(x11, [window] + ([args.other_window] if args.other_window else []), pattern, press, say)
    seen_at = None
    last_tag = None
    s = None
    trail = []
    travelled = 0.0
    finished = False
    try:
        while time.monotonic() < deadline:
            if args.done_file and os.path.exists(args.done_file):
                finished = True
                break
            time.sleep(LOOK_EVERY)
            tag = None
            if last_tag is not None:
                box = box_round(last_tag)
                pixels = x11.pixels(window, box)
                tag = find_tag(pixels, pattern, box) if pixels is not None else None
            if tag is None:
                pixels = x11.pixels(window)
                if pixels is None:
                    say("the window is gone")
                    return 1
                tag = find_tag(pixels, pattern)
            last_tag = tag
            now = time.monotonic()
            if tag is None:
                if seen_at is not None and now - seen_at > GONE_AFTER_RACE:
                    finished = True
                    break
                press(set())
                time.sleep(0.1)
                continue
            seen_at = now
            x, z = world(tag)
            previous_s = s
            s = nearest_s(course, x, z, s)
            if previous_s is not None:
                travelled += (s - previous_s + course.length / 2) % course.length - course.length / 2
            if travelled > args.laps * course.length + 150:
                press(set())  # past the line: the race is this racer's no more
                time.sleep(0.2)
                continue

            tx, tz = course.point(s + LOOK_AHEAD, inside)
            dx, dz = tx - x, tz - z
            keys = steering_keys(dx, dz) | {"z"}
            # Only recent motion counts: a sushi standing still (against a wall,
            # say) must not be braked for how it moved long ago.
            trail.append((now, x, z))
            while len(trail) > 2 and now - trail[1][0] > MOTION_SECONDS:
                trail.pop(0)
            mx, mz = x - trail[0][1], z - trail[0][2]
            moved = math.hypot(mx, mz)
            if moved > 12 and (mx * dx + mz * dz) / (moved * (math.hypot(dx, dz) or 1.0)) < BRAKE_BELOW_COS:
                keys = (keys - {"z"}) | {"x"}
            press(keys)
            if TRACE:
                say("%.2f s=%.0f pos=(%.0f,%.0f) keys=%s" % (now - start, s, x, z, "".join(sorted(keys))))
        say("%s after %.0f s, %.0f pixels along the course (a lap is %.0f)" %
            ("done" if finished else "out of time", time.monotonic() - start, travelled, course.length))
        return 0 if finished else 1
    finally:
        press(set())


if __name__ == "__main__":
    sys.exit(main())
