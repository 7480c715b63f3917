"""Course geometry shared by the course generator and the course checker.

A course is described by the corners of its centre line, each rounded off
with a circular arc of the given radius, and a constant width from wall to
wall.  Everything else (walls, gates, start grid, rough ground, art) is
derived from the sampled centre line, so the walls written to the course file
are exactly the edges the background art draws.
"""
import json
import math
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
COURSE_DIR = os.path.join(ROOT, "assets", "courses")
COURSE_NAMES = ["o_lane", "fuji_lane", "hakoniwa", "ennichi", "kaigan", "chikurin"]

# Collision part of a racer: a box along its heading.
CAR_LENGTH = 50.0
CAR_WIDTH = 28.0


def load_description(name):
    with open(os.path.join(COURSE_DIR, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def unit(dx, dz):
    n = math.hypot(dx, dz)
    return dx / n, dz / n


def left_normal(d):
    """Normal pointing to the left of direction d (x right, z up)."""
    return -d[1], d[0]


def rotate(d, a):
    c, s = math.cos(a), math.sin(a)
    return d[0] * c - d[1] * s, d[0] * s + d[1] * c


class Sample:
    __slots__ = ("x", "z", "dx", "dz", "s", "arc", "corner", "wall")

    def __init__(self, x, z, d, arc, corner, wall):
        self.x, self.z = x, z
        self.dx, self.dz = d
        self.s = 0.0
        self.arc = arc          # sample lies on a corner arc
        self.corner = corner    # index of the corner the arc belongs to (or the edge's start corner)
        self.wall = wall        # sample is a vertex of the walls

    def offset(self, off):
        n = left_normal((self.dx, self.dz))
        return self.x + n[0] * off, self.z + n[1] * off


class Course:
    def __init__(self, desc):
        self.desc = desc
        self.width = float(desc["width"])
        self.half = self.width / 2.0
        self.samples = []
        self._build()

    # -- centre line -----------------------------------------------------
    def _build(self):
        corners = self.desc["corners"]
        n = len(corners)
        arcs = []
        for i in range(n):
            px, pz, r = corners[i - 1][0], corners[i - 1][1], None
            cx, cz, r = corners[i]
            nx, nz = corners[(i + 1) % n][0], corners[(i + 1) % n][1]
            d1 = unit(cx - px, cz - pz)
            d2 = unit(nx - cx, nz - cz)
            cross = d1[0] * d2[1] - d1[1] * d2[0]
            dot = d1[0] * d2[0] + d1[1] * d2[1]
            phi = math.atan2(cross, dot)
            t = r * math.tan(abs(phi) / 2.0)
            a = (cx - d1[0] * t, cz - d1[1] * t)
            sign = 1.0 if phi > 0 else -1.0
            ln = left_normal(d1)
            centre = (a[0] + ln[0] * r * sign, a[1] + ln[1] * r * sign)
            outer = r + self.half
            steps = max(2, int(math.ceil(abs(phi) * outer / 34.0)))
            pts = []
            for k in range(steps + 1):
                d = rotate(d1, phi * k / steps)
                l2 = left_normal(d)
                pts.append(Sample(centre[0] - sign * r * l2[0], centre[1] - sign * r * l2[1], d, True, i, True))
            arcs.append(dict(points=pts, tangent=t, phi=phi, r=r, centre=centre, sign=sign))
        # check that the arcs fit on the edges
        for i in range(n):
            j = (i + 1) % n
            edge = math.hypot(corners[j][0] - corners[i][0], corners[j][1] - corners[i][1])
            if arcs[i]["tangent"] + arcs[j]["tangent"] > edge - 1e-6:
                raise ValueError("corner arcs %d and %d overlap on their edge" % (i, j))
        self.arcs = arcs
        samples = []
        start = self.desc["start"]
        start_index = None
        for i in range(n):
            samples.extend(arcs[i]["points"])
            a = arcs[i]["points"][-1]
            b = arcs[(i + 1) % n]["points"][0]
            length = math.hypot(b.x - a.x, b.z - a.z)
            d = (a.dx, a.dz)
            count = max(1, int(math.ceil(length / 24.0)))
            ts = [k / count for k in range(1, count)]
            if i == start["edge"]:
                ts = sorted(set(ts + [start["t"]]))
            for t in ts:
                smp = Sample(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t, d, False, i, False)
                if i == start["edge"] and t == start["t"]:
                    start_index = len(samples)
                samples.append(smp)
        # start/finish line is s = 0
        samples = samples[start_index:] + samples[:start_index]
        s = 0.0
        for k, smp in enumerate(samples):
            if k:
                p = samples[k - 1]
                s += math.hypot(smp.x - p.x, smp.z - p.z)
            smp.s = s
        last = samples[-1]
        self.length = s + math.hypot(samples[0].x - last.x, samples[0].z - last.z)
        self.samples = samples
        area = 0.0
        for k in range(len(samples)):
            p, q = samples[k - 1], samples[k]
            area += p.x * q.z - q.x * p.z
        self.ccw = area > 0

    def at(self, s):
        """Centre point and direction at distance s along the lap."""
        s %= self.length
        smp = self.samples
        lo, hi = 0, len(smp) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if smp[mid].s <= s:
                lo = mid
            else:
                hi = mid - 1
        a = smp[lo]
        b = smp[(lo + 1) % len(smp)]
        seg = (b.s if lo + 1 < len(smp) else self.length) - a.s
        t = 0.0 if seg <= 0 else (s - a.s) / seg
        x = a.x + (b.x - a.x) * t
        z = a.z + (b.z - a.z) * t
        d = unit(a.dx * (1 - t) + b.dx * t, a.dz * (1 - t) + b.dz * t)
        return x, z, d

    def point(self, s, off):
        x, z, d = self.at(s)
        n = left_normal(d)
        return x + n[0] * off, z + n[1] * off

    # -- derived shapes ----------------------------------------------------
    def wall_outlines(self):
        """Closed outlines with the track on the left of every segment: the
        outer one counter-clockwise first, then the infields clockwise."""
        if self.desc.get("crossing"):
            if not hasattr(self, "_crossing_walls"):
                self._crossing_walls = self._crossing_outlines()
            return self._crossing_walls
        left = [ipt(smp.offset(self.half)) for smp in self.samples if smp.wall]
        right = [ipt(smp.offset(-self.half)) for smp in self.samples if smp.wall]
        # Driving along the samples the track lies right of the left outline and
        # left of the right outline, so the left outline is reversed.
        left = left[::-1]
        outlines = [dedupe(right), dedupe(left)]
        if not self.ccw:
            outlines = outlines[::-1]
        return outlines

    def gates(self):
        # gate 0 just after the start line, the last one on it; the others
        # spread evenly in between, clear of the start grid and moved out of
        # the stretches the course keeps free of gates (a crossing: a gate
        # there would span the other branch too)
        count = int(self.desc["gates"])
        first, last = 60.0, self.length - 240.0
        avoid = [(a * self.length, b * self.length) for a, b in self.desc.get("gate_free", [])]
        out = []
        for k in range(count):
            s = first + (last - first) * k / (count - 2) if k < count - 1 else 0.0
            for a, b in avoid:
                if a < s < b:
                    s = a if s - a < b - s else b
            a = ipt(self.point(s, self.half + 3))
            b = ipt(self.point(s, -self.half - 3))
            out.append((a, b))
        return out

    # -- a route that crosses itself ------------------------------------------
    def far_distance(self, p, s):
        """Distance from p to the centre line, leaving out the part of the lap
        within a few track widths of s: how near the other branch is."""
        far = 2.5 * self.width
        best = 1e9
        smp = self.samples
        for i in range(len(smp)):
            a, b = smp[i - 1], smp[i]
            ds = abs(a.s - s) % self.length
            if min(ds, self.length - ds) < far:
                continue
            best = min(best, segment_distance(p, (a.x, a.z), (b.x, b.z)))
        return best

    def _crossing_outlines(self):
        """The edge of the ground within half the width of the centre line,
        for a route that crosses itself: both offset lines, cut where they run
        into the other branch and joined at the corners of the crossing."""
        wall = [smp for smp in self.samples if smp.wall]
        right = [(smp.offset(-self.half), smp.s) for smp in wall]
        left = [(smp.offset(self.half), smp.s) for smp in wall][::-1]
        segs = []
        for loop in (right, left):
            for i in range(len(loop)):
                (a, sa), (b, _) = loop[i], loop[(i + 1) % len(loop)]
                segs.append([a, b, sa, [0.0, 1.0]])
        for i in range(len(segs)):
            for j in range(i + 1, len(segs)):
                t = segment_params(segs[i][0], segs[i][1], segs[j][0], segs[j][1])
                if t:
                    segs[i][3].append(t[0])
                    segs[j][3].append(t[1])
        pieces = []
        for a, b, s, ts in segs:
            ts = sorted(set(ts))
            pts = [(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t) for t in ts]
            for p, q in zip(pts, pts[1:]):
                if math.hypot(q[0] - p[0], q[1] - p[1]) < 1e-9:
                    continue
                mid = ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2)
                if self.far_distance(mid, s) > self.half - 0.5:
                    pieces.append((p, q))
        key = lambda p: (round(p[0], 6), round(p[1], 6))  # noqa: E731
        starts = {}
        for piece in pieces:
            starts.setdefault(key(piece[0]), []).append(piece)
        used, loops = set(), []
        for piece in pieces:
            if id(piece) in used:
                continue
            loop, cur = [], piece
            while id(cur) not in used:
                used.add(id(cur))
                loop.append(cur[0])
                nxt = [c for c in starts.get(key(cur[1]), []) if id(c) not in used]
                if not nxt:
                    break
                cur = nxt[0]
            loops.append(loop)
        outlines = [dedupe([ipt(p) for p in loop]) for loop in loops]
        outlines = [o for o in outlines if len(o) >= 3]
        outlines.sort(key=lambda o: -abs(area(o)))
        return outlines

    def start_grid(self):
        out = []
        for back, side in self.desc["grid"]:
            x, z, d = self.at(-back)
            n = left_normal(d)
            heading = math.degrees(math.atan2(-d[1], d[0])) % 360.0
            out.append((round(x + n[0] * side, 1), round(z + n[1] * side, 1), round(heading, 1)))
        return out

    def item_areas(self):
        out = []
        for frac, side, radius in self.desc["items"]:
            x, z = self.point(self.length * frac, side)
            out.append((int(round(x)), int(round(z)), int(radius)))
        return out

    def rough_strips(self):
        """Rough ground along the walls: (material, [points of a triangle strip], polygon)."""
        out = []
        for patch in self.desc.get("rough", []):
            s0 = patch["from"] * self.length
            s1 = patch["to"] * self.length
            if s1 < s0:
                s1 += self.length
            side = 1.0 if patch["side"] == "left" else -1.0
            depth = float(patch["depth"])
            taper = float(patch.get("taper", 40))
            # A racer only counts as on rough ground when one triangle of the
            # strip holds most of its footprint, so a patch may be cut into few
            # triangles, each longer than a racer.
            spacing = float(patch.get("spacing", 22))
            steps = max(2, int(math.ceil((s1 - s0) / spacing)))
            strip, inner, outer = [], [], []
            for k in range(steps + 1):
                s = s0 + (s1 - s0) * k / steps
                u = min(s - s0, s1 - s) / taper if taper > 0 else 1.0
                f = 1.0 if u >= 1 else 0.5 - 0.5 * math.cos(math.pi * max(0.0, u))
                dd = max(6.0, depth * f)
                pin = ipt(self.point(s, side * (self.half - dd)))
                pout = ipt(self.point(s, side * (self.half - 0.5)))
                strip += [pin, pout]
                inner.append(pin)
                outer.append(pout)
            out.append((patch["material"], strip, inner + outer[::-1]))
        return out


def segment_distance(p, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = dx * dx + dz * dz
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dz)


def segment_params(p1, p2, q1, q2):
    """Where two segments cross inside both: (t on p, u on q), or None."""
    rx, rz = p2[0] - p1[0], p2[1] - p1[1]
    sx, sz = q2[0] - q1[0], q2[1] - q1[1]
    den = rx * sz - rz * sx
    if abs(den) < 1e-12:
        return None
    qx, qz = q1[0] - p1[0], q1[1] - p1[1]
    t = (qx * sz - qz * sx) / den
    u = (qx * rz - qz * rx) / den
    if 1e-9 < t < 1 - 1e-9 and 1e-9 < u < 1 - 1e-9:
        return t, u
    return None


def area(poly):
    return sum(poly[i - 1][0] * poly[i][1] - poly[i][0] * poly[i - 1][1] for i in range(len(poly))) / 2


def ipt(p):
    return int(round(p[0])), int(round(p[1]))


def dedupe(points):
    out = []
    for p in points:
        if not out or out[-1] != p:
            out.append(p)
    if len(out) > 1 and out[0] == out[-1]:
        out.pop()
    return out


def car_box(x, z, heading_rad):
    f = (math.cos(heading_rad), -math.sin(heading_rad))
    sd = (-f[1], f[0])
    hl, hw = CAR_LENGTH / 2, CAR_WIDTH / 2
    return [(x + f[0] * a * hl + sd[0] * b * hw, z + f[1] * a * hl + sd[1] * b * hw)
            for a, b in ((1, 1), (1, -1), (-1, -1), (-1, 1))]
