#!/usr/bin/env python3
"""Checks the generated course files against the rules a fair course keeps.

Reads every Data/Course/*.scsd with its own small reader and checks that the
shapes fit the screen, that the start grid, gates, item areas and rough ground
sit where they belong, and drives a tuna round each course to see that the
gates count a lap and that the lap takes a sensible time.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_geometry as geo  # noqa: E402

X_LIMIT, Z_LIMIT = 399, 300

# Tuna handling
POWER, ACCEL_RATE, TOP_SPEED, BRAKE_RATE = 1.0, 0.01, 7.0, 0.2
TURN_RATE, DRAG = math.pi / 110, 0.045
SLACK = 20
STEER_LEAD = 0.5
LOOK_BASE, LOOK_SPEED = 40, 6


# -- reading --------------------------------------------------------------
def read_scsd(path):
    with open(path, encoding="utf-8") as f:
        tokens = f.read().split()
    pos = 0

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    course = {"backgrounds": [], "walls": [], "gates": [], "starts": [], "items": [], "zones": []}
    while True:
        t = take()
        if t == "-1":
            break
        course["backgrounds"].append(t)
    while True:
        n = int(take())
        if n == -1:
            break
        course["walls"].append([(int(take()), int(take())) for _ in range(n)])
    while True:
        k = int(take())
        if k == -1:
            break
        course["gates"].append(((int(take()), int(take())), (int(take()), int(take()))))
    while True:
        k = int(float(take()))
        if k == -1:
            break
        course["starts"].append((float(take()), float(take()), float(take())))
    while True:
        n = int(take())
        if n == -1:
            break
        course["items"] += [(int(take()), int(take()), int(take())) for _ in range(n)]
    while True:
        n = int(take())
        if n == -1:
            break
        course["zones"].append([(int(take()), int(take())) for _ in range(n)])
    return course


# -- plane geometry -------------------------------------------------------
def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def segments_cross(p1, p2, q1, q2):
    d1, d2 = cross(q1, q2, p1), cross(q1, q2, p2)
    d3, d4 = cross(p1, p2, q1), cross(p1, p2, q2)
    return ((d1 > 0) != (d2 > 0)) and ((d3 > 0) != (d4 > 0)) and d1 != 0 and d2 != 0 and d3 != 0 and d4 != 0


def point_in_polygon(p, poly):
    inside = False
    for i in range(len(poly)):
        a, b = poly[i - 1], poly[i]
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if x > p[0]:
                inside = not inside
    return inside


def point_segment_distance(p, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = dx * dx + dz * dz
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dz)


def wall_segments(walls):
    for w in walls:
        for i in range(len(w)):
            yield w[i - 1], w[i]


def on_track(p, walls):
    """Inside the outer outline and outside every other outline."""
    return point_in_polygon(p, walls[0]) and not any(point_in_polygon(p, w) for w in walls[1:])


def distance_to_walls(p, walls):
    return min(point_segment_distance(p, a, b) for a, b in wall_segments(walls))


def box_touches_segment(box, a, b):
    for i in range(4):
        if segments_cross(box[i - 1], box[i], a, b):
            return True
    return point_in_polygon(a, box) or point_in_polygon(b, box)


def signed_area(poly):
    return sum(poly[i - 1][0] * poly[i][1] - poly[i][0] * poly[i - 1][1] for i in range(len(poly))) / 2


# -- checks ---------------------------------------------------------------
class Failures:
    def __init__(self, name):
        self.name, self.items = name, []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)


def check_static(name, c, course, fail):
    walls = c["walls"]
    fail.check(len(walls) >= 2, "needs an outer and an inner outline")
    fail.check(len(c["backgrounds"]) == course.desc["frames"], "background count")
    for bg in c["backgrounds"]:
        fail.check(os.path.exists(os.path.join(geo.ROOT, "Data", "Graphic", bg)), "missing background " + bg)
    pts = [p for w in walls for p in w] + [p for g in c["gates"] for p in g] + [p for z in c["zones"] for p in z]
    pts += [(s[0], s[1]) for s in c["starts"]] + [(i[0], i[1]) for i in c["items"]]
    for p in pts:
        fail.check(abs(p[0]) <= X_LIMIT and abs(p[1]) <= Z_LIMIT, "point %s off the screen" % (p,))
    # the track lies on the left of every wall segment: outer outline
    # counter-clockwise, inner ones clockwise
    fail.check(signed_area(walls[0]) > 0, "outer outline must run counter-clockwise")
    for w in walls[1:]:
        fail.check(signed_area(w) < 0, "inner outline must run clockwise")
        fail.check(all(point_in_polygon(p, walls[0]) for p in w), "inner outline leaves the outer one")
    segs = list(wall_segments(walls))
    for i in range(len(segs)):
        for j in range(i + 1, len(segs)):
            fail.check(not segments_cross(segs[i][0], segs[i][1], segs[j][0], segs[j][1]),
                       "wall segments %s and %s cross" % (segs[i], segs[j]))
    # the centre line keeps its distance from the walls, so the track is
    # equally wide everywhere and has no narrow pockets
    half = course.half
    for smp in course.samples:
        if course.desc.get("crossing") and course.far_distance((smp.x, smp.z), smp.s) < course.width:
            continue  # where the route crosses itself the track is wider
        d = distance_to_walls((smp.x, smp.z), walls)
        fail.check(abs(d - half) < 2.0, "track width wrong near (%d, %d): %.1f" % (smp.x, smp.z, d))
    # start grid
    boxes = []
    for k, (x, z, h) in enumerate(c["starts"]):
        box = geo.car_box(x, z, math.radians(h))
        boxes.append(box)
        fail.check(all(on_track(p, walls) for p in box), "start %d not on the track" % k)
        fail.check(not any(box_touches_segment(box, a, b) for a, b in segs), "start %d touches a wall" % k)
        fail.check(not any(box_touches_segment(box, a, b) for a, b in c["gates"]), "start %d touches a gate" % k)
        fail.check(distance_to_walls((x, z), walls) > 20, "start %d too close to a wall" % k)
        fail.check(not any(in_zone(p, c["zones"]) for p in box + [(x, z)]), "start %d on rough ground" % k)
    fail.check(len(c["starts"]) == 4, "needs four start positions")
    for i in range(len(boxes)):
        for j in range(i + 1, len(boxes)):
            touching = any(point_in_polygon(p, boxes[j]) for p in boxes[i]) or \
                any(point_in_polygon(p, boxes[i]) for p in boxes[j]) or \
                any(box_touches_segment(boxes[i], boxes[j][k - 1], boxes[j][k]) for k in range(4))
            fail.check(not touching, "start boxes %d and %d overlap" % (i, j))
    # gates: both ends just beyond the walls, no wall crossed in between
    fail.check(len(c["gates"]) >= 8, "too few gates")
    for k, (a, b) in enumerate(c["gates"]):
        crossings = [seg for seg in segs if segments_cross(a, b, seg[0], seg[1])]
        fail.check(len(crossings) == 2, "gate %d crosses %d wall segments" % (k, len(crossings)))
        fail.check(not on_track(a, walls) and not on_track(b, walls), "gate %d ends inside the track" % k)
        fail.check(distance_to_walls(a, walls) <= 6 and distance_to_walls(b, walls) <= 6,
                   "gate %d reaches too far past the walls" % k)
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        fail.check(on_track(mid, walls), "gate %d does not span the track" % k)
    # gates follow the driving direction, the last one on the start line
    order = [centre_position(course, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)) for a, b in c["gates"]]
    fail.check(all(order[i] < order[i + 1] for i in range(len(order) - 2)), "gates out of driving order")
    fail.check(min(order[-1], course.length - order[-1]) < 5, "the last gate is not on the start line")
    gaps = [order[0]] + [order[i + 1] - order[i] for i in range(len(order) - 2)] + [course.length - order[-2]]
    fail.check(max(gaps) < course.length / 5, "gates too far apart: a lap could skip one")
    # item areas on the track, clear of walls and rough ground
    fail.check(len(c["items"]) >= 3, "too few item areas")
    for (x, z, r) in c["items"]:
        fail.check(on_track((x, z), walls) and distance_to_walls((x, z), walls) >= r + 12,
                   "item area (%d, %d, %d) not on the track" % (x, z, r))
        for zone in c["zones"]:
            for i in range(len(zone) - 2):
                tri = zone[i:i + 3]
                fail.check(not point_in_polygon((x, z), tri) and
                           min(point_segment_distance((x, z), tri[m - 1], tri[m]) for m in range(3)) > r,
                           "item area (%d, %d) overlaps rough ground" % (x, z))
    # rough ground inside the walls, away from the racing line
    fail.check(len(c["zones"]) >= 1, "no rough ground")
    for zone in c["zones"]:
        fail.check(len(zone) >= 3, "zone without a triangle")
        for i in range(len(zone) - 2):
            tri = zone[i:i + 3]
            cen = (sum(p[0] for p in tri) / 3, sum(p[1] for p in tri) / 3)
            fail.check(on_track(cen, walls), "rough triangle %s outside the walls" % (tri,))
            for p in tri + [cen]:
                fail.check(centre_distance(course, p) >= half - 50, "rough ground on the racing line at %s" % (p,))


# -- how the game tells that a racer is on rough ground ---------------------
# The racer's collision part is a box; at the height of the rough ground each
# of its four side faces is split into two triangles, so the ground plane
# meets eight half sides of the racer's footprint.  The racer is on the rough
# ground when one triangle of a zone meets more than four of them.
ZONE_HEADINGS = (0.0, math.pi / 4, math.pi / 2)


def segment_meets_triangle(a, b, tri):
    if point_in_triangle(a, tri) or point_in_triangle(b, tri):
        return True
    for i in range(3):
        p, q = tri[i - 1], tri[i]
        d1, d2 = cross(p, q, a), cross(p, q, b)
        d3, d4 = cross(a, b, p), cross(a, b, q)
        if d1 * d2 <= 0 and d3 * d4 <= 0 and (d1, d2, d3, d4) != (0, 0, 0, 0):
            return True
    return False


def point_in_triangle(p, tri):
    d = [cross(tri[i - 1], tri[i], p) for i in range(3)]
    return all(v >= 0 for v in d) or all(v <= 0 for v in d)


def half_sides(x, z, heading):
    box = geo.car_box(x, z, heading)
    out = []
    for i in range(4):
        a, b = box[i - 1], box[i]
        m = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        out += [(a, m), (m, b)]
    return out


def half_sides_met(tri, x, z, heading):
    return sum(segment_meets_triangle(a, b, tri) for a, b in half_sides(x, z, heading))


def check_zone_reach(c, fail):
    """A racer sitting in the middle of any rough triangle must count as on it."""
    for zone in c["zones"]:
        for i in range(len(zone) - 2):
            tri = zone[i:i + 3]
            cx, cz = sum(p[0] for p in tri) / 3, sum(p[1] for p in tri) / 3
            met = max(half_sides_met(tri, cx, cz, h) for h in ZONE_HEADINGS)
            fail.check(met > 4, "rough triangle %s too small to hold a racer (%d of 8 sides)" % (tri, met))


def centre_distance(course, p):
    smp = course.samples
    return min(point_segment_distance(p, (smp[i - 1].x, smp[i - 1].z), (smp[i].x, smp[i].z))
               for i in range(len(smp)))


def centre_position(course, p):
    """Distance along the lap of the centre-line point nearest to p."""
    best, best_s = 1e9, 0.0
    smp = course.samples
    for i in range(len(smp)):
        a, b = smp[i - 1], smp[i]
        dx, dz = b.x - a.x, b.z - a.z
        L = dx * dx + dz * dz
        t = 0.0 if L == 0 else max(0.0, min(1.0, ((p[0] - a.x) * dx + (p[1] - a.z) * dz) / L))
        d = math.hypot(p[0] - a.x - t * dx, p[1] - a.z - t * dz)
        if d < best:
            s0 = a.s if i > 0 else a.s - course.length
            best, best_s = d, (s0 + t * (b.s - s0)) % course.length
    return best_s


def wrap_angle(a):
    while a > math.pi:
        a -= 2 * math.pi
    while a < -math.pi:
        a += 2 * math.pi
    return a


def in_zone(p, zones):
    for zone in zones:
        for i in range(len(zone) - 2):
            if point_in_polygon(p, zone[i:i + 3]):
                return True
    return False


def drive_lap(c, course, fail, laps=2, trace=False):
    """A tuna follows the centre line with free steering; returns lap frames."""
    x, z, h = c["starts"][0]
    heading = math.radians(h)
    vx = vz = 0.0
    throttle = 0.0
    drag = DRAG
    s_here = -60.0
    passed = [False] * len(c["gates"])
    lap_frames, last_lap = [], 0
    segs = list(wall_segments(c["walls"]))
    wall_touches = 0
    for frame in range(60 * 60):
        speed = math.hypot(vx, vz)
        # where the centre line goes: track progress with a short search
        best, best_d = s_here, 1e9
        for k in range(-10, 40):
            s = s_here + k * 3
            px, pz, _ = course.at(s)
            d = math.hypot(px - x, pz - z)
            if d < best_d:
                best, best_d = s, d
        s_here = best
        look = LOOK_BASE + LOOK_SPEED * speed
        tx, tz, _ = course.at(s_here + look)
        target = math.atan2(-(tz - z), tx - x)
        if speed > 0.5:
            # point the nose past the aim so the sliding velocity follows
            target += STEER_LEAD * wrap_angle(target - math.atan2(-vz, vx))
        target %= 2 * math.pi
        # the slowest speed any bend ahead asks for
        allowed = TOP_SPEED
        for k in range(1, 30):
            d = k * 12
            _, _, tan = course.at(s_here + d)
            need = abs(wrap_angle(math.atan2(-tan[1], tan[0]) - math.atan2(-vz, vx)))
            if need > 0.05:
                allowed = min(allowed, (d + SLACK) * TURN_RATE / need)
        # keep the drive on (the drive is what turns the velocity) and brake
        # for the bends
        brake = speed > allowed
        accelerate = not brake or throttle < 0.36
        # Control: throttle, brake, free steering
        if accelerate:
            t = throttle + (1 - speed / TOP_SPEED) * ACCEL_RATE
        else:
            t = throttle - speed * drag / TOP_SPEED
        throttle = max(0.0, min(POWER + 1.0, t))
        if brake:
            vx *= 1 - BRAKE_RATE
            vz *= 1 - BRAKE_RATE
        diff = wrap_angle(target - heading)
        if abs(diff) < TURN_RATE:
            heading = target
        else:
            heading = (heading + math.copysign(TURN_RATE, diff)) % (2 * math.pi)
        # slow zones
        drag = DRAG * (10 if in_zone((x, z), c["zones"]) else 1)
        # motion
        vx += math.cos(heading) * throttle - vx * drag
        vz += -math.sin(heading) * throttle - vz * drag
        sp = math.hypot(vx, vz)
        if sp > TOP_SPEED:
            vx, vz = vx / sp * TOP_SPEED, vz / sp * TOP_SPEED
        x += vx
        z += vz
        if trace:
            print(frame, round(x), round(z), round(math.degrees(heading)), round(sp, 2), round(allowed, 2), accelerate, brake, round(throttle, 3))
        box = geo.car_box(x, z, heading)
        if any(box_touches_segment(box, a, b) for a, b in segs):
            wall_touches += 1
        for g, (a, b) in enumerate(c["gates"]):
            if box_touches_segment(box, a, b):
                if g == 0 or passed[g - 1]:
                    passed[g] = True
                    if all(passed):
                        passed = [False] * len(passed)
                        lap_frames.append(frame - last_lap)
                        last_lap = frame
                break
        if len(lap_frames) == laps:
            break
    fail.check(len(lap_frames) == laps, "the test drive did not complete %d laps" % laps)
    fail.check(wall_touches == 0, "the test drive touched a wall in %d frames" % wall_touches)
    return lap_frames


def main():
    ok = True
    for name in geo.COURSE_NAMES:
        course = geo.Course(geo.load_description(name))
        path = os.path.join(geo.ROOT, "Data", "Course", course.desc["file"])
        c = read_scsd(path)
        fail = Failures(name)
        check_static(name, c, course, fail)
        check_zone_reach(c, fail)
        laps = drive_lap(c, course, fail)
        # the first lap starts from standstill behind the line
        flying = laps[-1] / 60.0 if laps else 0.0
        low, high = course.desc.get("lap", [8.0, 15.0])
        fail.check(low <= flying <= high, "flying lap of %.2f s is outside %g..%g s" % (flying, low, high))
        fail.check(bool(laps) and laps[0] < laps[-1] + 120, "the first lap did not count")
        print("%-16s length %5.0f  first lap %5.2f s  flying lap %5.2f s  gates %d  wall points %d" % (
            course.desc["file"], course.length, laps[0] / 60.0 if laps else 0, flying,
            len(c["gates"]), sum(len(w) for w in c["walls"])))
        for m in fail.items[:20]:
            print("  FAIL:", m)
        ok = ok and not fail.items
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
