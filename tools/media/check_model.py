#!/usr/bin/env python3
"""Checks Data/Model/sushi5.mqo against what the race needs from it.

The racers collide through frame 1 of the model, so its polygon counts decide
the game rules: walls and gates (segments at y = 10) must cut it, a slow zone
(a triangle in the plane y = 10) counts as "inside" above 4 cut polygons, an
item (sphere of radius 16 at y = 1) is taken above 2 touched polygons and a
soy-sauce slick (sphere of radius 20 at y = 10) slows above 4.  The tests here
place the collision part like the game does (turn by the heading, then move)
and count with plain geometry.
"""
import math
import re
import sys

EPS = 1e-9


def parse_mqo(path):
    text = open(path, encoding="ascii").read()
    assert text.startswith("Metasequoia Document\nFormat Text Ver 1.0"), "bad header"
    materials = re.findall(r'^\t"([^"]*)"(.*)$',
                           re.search(r"Material (\d+) \{\n(.*?)\n\}", text, re.S).group(2), re.M)
    objects = []
    for name, body in re.findall(r'Object "([^"]*)" \{\n(.*?)\n\}\n(?=Object|Eof)', text, re.S):
        vblock = re.search(r"vertex (\d+) \{\n(.*?)\n\t\}", body, re.S)
        verts = [tuple(map(float, line.split())) for line in vblock.group(2).splitlines()]
        assert len(verts) == int(vblock.group(1)), f"{name}: vertex count"
        fblock = re.search(r"face (\d+) \{\n(.*?)\n\t\}", body, re.S)
        faces = []
        for line in fblock.group(2).splitlines():
            n = int(line.split()[0])
            idx = list(map(int, re.search(r"V\(([^)]*)\)", line).group(1).split()))
            mat = int(re.search(r"M\((\d+)\)", line).group(1))
            uvm = re.search(r"UV\(([^)]*)\)", line)
            uv = list(map(float, uvm.group(1).split())) if uvm else None
            assert len(idx) == n and (uv is None or len(uv) == 2 * n), f"{name}: {line}"
            faces.append((idx, mat, uv))
        assert len(faces) == int(fblock.group(1)), f"{name}: face count"
        objects.append((name, verts, faces))
    return materials, objects


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def segment_hits_triangle(p, q, tri):
    """Moller-Trumbore restricted to the segment p..q."""
    a, b, c = tri
    d = sub(q, p)
    e1, e2 = sub(b, a), sub(c, a)
    h = cross(d, e2)
    det = dot(e1, h)
    if abs(det) < EPS:
        return False
    s = sub(p, a)
    u = dot(s, h) / det
    if u < -EPS or u > 1 + EPS:
        return False
    qv = cross(s, e1)
    v = dot(d, qv) / det
    if v < -EPS or u + v > 1 + EPS:
        return False
    t = dot(e2, qv) / det
    return -EPS <= t <= 1 + EPS


def triangles_cut(t1, t2):
    """Non-coplanar triangle intersection: some edge of one pierces the other."""
    for x, y in ((t1, t2), (t2, t1)):
        for i in range(3):
            if segment_hits_triangle(x[i], x[(i + 1) % 3], y):
                return True
    return False


def closest_point_on_triangle(p, tri):
    a, b, c = tri
    ab, ac, ap = sub(b, a), sub(c, a), sub(p, a)
    d1, d2 = dot(ab, ap), dot(ac, ap)
    if d1 <= 0 and d2 <= 0:
        return a
    bp = sub(p, b)
    d3, d4 = dot(ab, bp), dot(ac, bp)
    if d3 >= 0 and d4 <= d3:
        return b
    vc = d1 * d4 - d3 * d2
    if vc <= 0 and d1 >= 0 and d3 <= 0:
        return add(a, mul(ab, d1 / (d1 - d3)))
    cp = sub(p, c)
    d5, d6 = dot(ab, cp), dot(ac, cp)
    if d6 >= 0 and d5 <= d6:
        return c
    vb = d5 * d2 - d1 * d6
    if vb <= 0 and d2 >= 0 and d6 <= 0:
        return add(a, mul(ac, d2 / (d2 - d6)))
    va = d3 * d6 - d5 * d4
    if va <= 0 and d4 - d3 >= 0 and d5 - d6 >= 0:
        return add(b, mul(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))))
    denom = 1.0 / (va + vb + vc)
    return add(a, add(mul(ab, vb * denom), mul(ac, vc * denom)))


def sphere_touches(centre, radius, tri):
    d = sub(centre, closest_point_on_triangle(centre, tri))
    return dot(d, d) <= radius * radius


def placed(tris, heading, pos):
    """The game's model matrix: turn about y by heading, then move to pos."""
    c, s = math.cos(heading), math.sin(heading)
    return [tuple((v[0] * c + v[2] * s + pos[0], v[1] + pos[1], -v[0] * s + v[2] * c + pos[2])
                  for v in t) for t in tris]


def check_closed_and_outward(name, verts, faces):
    edges = {}
    for idx, _, _ in faces:
        for i in range(len(idx)):
            e = (idx[i], idx[(i + 1) % len(idx)])
            assert e not in edges, f"{name}: edge {e} used twice in one direction"
            edges[e] = True
    for a, b in edges:
        assert (b, a) in edges, f"{name}: open edge {(a, b)}"
    # Signed volume by the divergence theorem: positive when normals face out.
    volume = 0.0
    for idx, _, _ in faces:
        for k in range(1, len(idx) - 1):
            a, b, c = verts[idx[0]], verts[idx[k]], verts[idx[k + 1]]
            volume += dot(a, cross(b, c)) / 6.0
    assert volume > 0, f"{name}: faces wind inward (volume {volume})"
    return volume


def main(path):
    materials, objects = parse_mqo(path)
    assert len(materials) == 2, "two materials: rice, topping"
    assert re.search(r'tex\("[^"]+\.png"\)', materials[1][1]), "material 1 must be textured"
    assert [o[0] for o in objects] == ["sushi", "collision"], "frame order: sushi, collision"

    name, verts, faces = objects[0]
    xs, ys, zs = zip(*verts)
    assert -25.001 <= min(xs) and max(xs) <= 25.001 and min(ys) >= 0 and max(ys) <= 20.001
    assert -14.001 <= min(zs) and max(zs) <= 14.001
    assert {f[1] for f in faces} == {0, 1}
    for idx, mat, uv in faces:
        if mat == 1:
            assert uv and all(-1e-6 <= t <= 1 + 1e-6 for t in uv), "topping UVs in 0..1"
            for k, i in enumerate(idx):
                x, _, z = verts[i]
                assert abs(uv[2 * k] - (x + 25) / 50) < 1e-4 and abs(uv[2 * k + 1] - (14 - z) / 28) < 1e-4
    check_closed_and_outward(name, verts, faces)

    name, verts, faces = objects[1]
    assert len(verts) == 8 and len(faces) == 12 and all(len(f[0]) == 3 for f in faces)
    xs, ys, zs = zip(*verts)
    assert (min(xs), max(xs), min(ys), max(ys), min(zs), max(zs)) == (-25, 25, 0, 20, -14, 14)
    volume = check_closed_and_outward(name, verts, faces)
    assert abs(volume - 50 * 20 * 28) < 1e-6
    box = [tuple(verts[i] for i in f[0]) for f in faces]

    def segment_hit(heading, pos, p, q):
        return any(segment_hits_triangle(p, q, t) for t in placed(box, heading, pos))

    def zone_count(heading, pos, tri):
        return sum(triangles_cut(tri, t) for t in placed(box, heading, pos))

    def sphere_count(heading, pos, centre, radius):
        return sum(sphere_touches(centre, radius, t) for t in placed(box, heading, pos))

    # Walls and gates: a line at y = 10 through the racer hits, one beside it does not.
    for h in (0.0, 0.7, math.pi / 2, 2.0):
        assert segment_hit(h, (100, 0, 50), (100, 10, -200), (100, 10, 300))
        assert segment_hit(h, (100, 0, 50), (-200, 10, 55), (300, 10, 45))
        assert not segment_hit(h, (100, 0, 50), (140, 10, -200), (140, 10, 300))
    assert segment_hit(0.0, (0, 0, 0), (24, 10, -100), (24, 10, 100))   # just inside the nose
    assert not segment_hit(0.0, (0, 0, 0), (26, 10, -100), (26, 10, 100))
    assert segment_hit(0.0, (0, 0, 0), (-100, 10, 13.5), (100, 10, 13.5))
    assert not segment_hit(0.0, (0, 0, 0), (-100, 10, 14.5), (100, 10, 14.5))

    # Slow zones: a big triangle at y = 10 covering the half plane x > edge.
    def half_plane_zone(edge, axis):
        far = 1000.0
        if axis == "x":
            return [(edge, 10, -far), (edge, 10, far), (edge + far, 10, 0)]
        return [(-far, 10, edge), (far, 10, edge), (0, 10, edge + far)]

    cases = [  # (edge, axis, heading, expect inside)
        (-40, "x", 0.0, True), (-5, "x", 0.0, True), (5, "x", 0.0, False), (30, "x", 0.0, False),
        (-3, "z", 0.0, True), (3, "z", 0.0, False),
        (-5, "z", math.pi / 2, True), (5, "z", math.pi / 2, False),
        (-5, "x", math.pi, True), (5, "x", math.pi, False),
    ]
    for edge, axis, h, inside in cases:
        n = zone_count(h, (0, 0, 0), half_plane_zone(edge, axis))
        assert (n > 4) == inside, f"zone edge {edge} on {axis}, heading {h}: {n} polygons"
    assert zone_count(0.0, (0, 0, 0), half_plane_zone(-40, "x")) == 8

    # Items: sphere r = 16 at y = 1, taken above 2 polygons.
    assert sphere_count(0.0, (0, 0, 0), (0, 1, 0), 16) > 2
    reach = {}
    for axis in ("x", "z"):
        d = 0.0
        while sphere_count(0.0, (0, 0, 0), (d, 1, 0) if axis == "x" else (0, 1, d), 16) > 2:
            d += 0.25
        reach[axis] = d
    assert 15 <= reach["x"] <= 45 and 8 <= reach["z"] <= 30, reach
    assert sphere_count(0.0, (0, 0, 0), (60, 1, 0), 16) == 0

    # Soy-sauce slicks: sphere r = 20 at y = 10, slowed above 4 polygons.
    assert sphere_count(0.0, (0, 0, 0), (0, 10, 0), 20) > 4
    assert sphere_count(0.0, (0, 0, 0), (60, 10, 0), 20) <= 4

    # Racers: another racer's polygons cut this one only when the boxes overlap.
    def racers_touch(pos_b, heading_b):
        mine = placed(box, 0.0, (0, 0, 0))
        theirs = placed(box, heading_b, pos_b)
        return sum(any(triangles_cut(t, m) for m in mine) for t in theirs)
    assert racers_touch((45, 0, 0), 0.0) > 0
    assert racers_touch((0, 0, 25), 0.3) > 0
    assert racers_touch((55, 0, 0), 0.0) == 0
    assert racers_touch((0, 0, 35), 0.0) == 0

    print(f"{path}: ok ({len(objects[0][1])} vertices, {len(objects[0][2])} faces visible; "
          f"item reach {reach['x']:.2f} along x, {reach['z']:.2f} along z from the centre)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Data/Model/sushi5.mqo")
