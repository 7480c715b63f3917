#!/usr/bin/env python3
"""Builds the racers' sushi model, Data/Model/sushi5.mqo (Metasequoia text format).

Coordinates are the game's own, no axis flips: x = nose direction (+x forward),
y = up, z = the other ground axis (the overhead camera shows +x right, +z up).
The model origin is the centre of the footprint, on the ground (y = 0).

Face winding: for every face, (v1 - v0) x (v2 - v0) with the ordinary cross
product formula points OUT of the solid.  In the game's left-handed view
(x right, y up, z into the screen) that is clockwise when the face is seen
from outside, the usual Metasequoia order.  Quads split as (v0 v1 v2), (v0 v2 v3).

Objects, in frame order:
  0 "sushi"     the visible nigiri: a rounded rice block (material 0, rice,
                untextured) under a draped topping slab (material 1, textured).
  1 "collision" a closed box 50 x 20 x 28 (x -25..25, y 0..20, z -14..14),
                12 triangles, two per face; hidden by the game, used for collision.

Topping UVs are a planar projection from above over the whole 50 x 28
footprint: u = (x + 25) / 50, v = (14 - z) / 28 (v = 0 is the top row of the
picture, the +z side), so a top-view picture such as tuna.png appears
unmirrored from the overhead camera.
"""
import math
import sys

HALF_LEN = 25.0      # footprint half length (x)
HALF_WID = 14.0      # footprint half width (z)
HEIGHT = 20.0        # top of the topping and of the collision box

# Rice block: a rounded-rectangle pillow.
RICE_HALF_X, RICE_HALF_Z, RICE_CORNER = 21.0, 14.0, 8.0
# (height, inset) rings from the bottom up; the last ring is closed by a cap.
RICE_RINGS = [(0.0, 1.6), (1.2, 0.4), (2.6, 0.0), (10.5, 0.0), (13.2, 0.9),
              (15.0, 2.8), (16.0, 5.5)]
RICE_CAP_Y = 16.4

# Topping slab: rounded rectangle in plan, draped over the rice.
TOP_HALF_X, TOP_HALF_Z, TOP_CORNER = 25.0, 11.5, 9.0
TOP_THICK = 2.6
TOP_NX, TOP_NZ = 20, 8

TEXTURE = "sushi5_topping.png"


def rounded_rect_outline(hx, hz, r, per_corner=6):
    """Outline points (x, z) of a rounded rectangle, counter-clockwise in (x, z)."""
    pts = []
    centres = [(hx - r, hz - r, 0.0), (-(hx - r), hz - r, 90.0),
               (-(hx - r), -(hz - r), 180.0), (hx - r, -(hz - r), 270.0)]
    for cx, cz, start in centres:
        for i in range(per_corner + 1):
            a = math.radians(start + 90.0 * i / per_corner)
            pts.append((cx + r * math.cos(a), cz + r * math.sin(a)))
    return pts


def topping_half_width(x):
    """Half width (z) of the topping's rounded-rectangle plan at x."""
    ax = abs(x)
    straight = TOP_HALF_X - TOP_CORNER
    if ax <= straight:
        return TOP_HALF_Z
    d = min(1.0, (ax - straight) / TOP_CORNER)
    return TOP_HALF_Z - TOP_CORNER + TOP_CORNER * math.sqrt(1.0 - d * d)


def topping_top_y(x, t):
    """Height of the topping's upper surface; t = z / half width in -1..1."""
    drape = 8.0 * abs(x / TOP_HALF_X) ** 2.6
    return HEIGHT - drape - 1.6 * t * t


def uv_of(x, z):
    return ((x + HALF_LEN) / (2 * HALF_LEN), (HALF_WID - z) / (2 * HALF_WID))


class Mesh:
    def __init__(self):
        self.verts = []
        self.faces = []   # (vertex indices, material, uvs or None)

    def add(self, x, y, z):
        self.verts.append((x, y, z))
        return len(self.verts) - 1

    def face(self, idx, mat, uv=False):
        uvs = [uv_of(self.verts[i][0], self.verts[i][2]) for i in idx] if uv else None
        self.faces.append((list(idx), mat, uvs))


def outward(mesh, idx, inside_point):
    """Reorders a face so that its normal points away from inside_point."""
    a, b, c = (mesh.verts[i] for i in idx[:3])
    n = cross(sub(b, a), sub(c, a))
    centre = [sum(mesh.verts[i][k] for i in idx) / len(idx) for k in range(3)]
    return idx if dot(n, sub(centre, inside_point)) > 0 else [idx[0]] + idx[1:][::-1]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def build_rice(mesh):
    rings = []
    for y, inset in RICE_RINGS:
        outline = rounded_rect_outline(RICE_HALF_X - inset, RICE_HALF_Z - inset,
                                       max(1.0, RICE_CORNER - inset))
        rings.append([mesh.add(x, y, z) for x, z in outline])
    n = len(rings[0])
    inside = (0.0, 8.0, 0.0)
    for lo, hi in zip(rings, rings[1:]):
        for i in range(n):
            j = (i + 1) % n
            mesh.face(outward(mesh, [lo[i], lo[j], hi[j], hi[i]], inside), 0)
    bottom = mesh.add(0.0, 0.0, 0.0)
    cap = mesh.add(0.0, RICE_CAP_Y, 0.0)
    for i in range(n):
        j = (i + 1) % n
        mesh.face(outward(mesh, [bottom, rings[0][i], rings[0][j]], (0.0, 1.0, 0.0)), 0)
        mesh.face(outward(mesh, [cap, rings[-1][i], rings[-1][j]], (0.0, 0.0, 0.0)), 0)


def build_topping(mesh):
    top, bottom = [], []
    for ix in range(TOP_NX + 1):
        # Denser columns toward the ends, where the slab bends and narrows.
        s = -1.0 + 2.0 * ix / TOP_NX
        x = TOP_HALF_X * math.copysign(abs(s) ** 0.8, s)
        w = topping_half_width(x)
        top_row, bottom_row = [], []
        for iz in range(TOP_NZ + 1):
            t = -1.0 + 2.0 * iz / TOP_NZ
            y = topping_top_y(x, t)
            top_row.append(mesh.add(x, y, w * t))
            bottom_row.append(mesh.add(x, y - TOP_THICK, w * t * 0.97))
        top.append(top_row)
        bottom.append(bottom_row)

    def slab_inside(ix, iz):
        x, y, z = mesh.verts[top[ix][iz]]
        return (x, y - TOP_THICK / 2, z)

    for ix in range(TOP_NX):
        for iz in range(TOP_NZ):
            quad = [top[ix][iz], top[ix + 1][iz], top[ix + 1][iz + 1], top[ix][iz + 1]]
            below = slab_inside(ix, iz)
            mesh.face(outward(mesh, quad, (below[0], below[1] - 5.0, below[2])), 1, uv=True)
            quad = [bottom[ix][iz], bottom[ix + 1][iz], bottom[ix + 1][iz + 1], bottom[ix][iz + 1]]
            mesh.face(outward(mesh, quad, (below[0], below[1] + 5.0, below[2])), 1, uv=True)
    # Rim around the slab: long sides, then the two ends.
    for ix in range(TOP_NX):
        for iz in (0, TOP_NZ):
            quad = [top[ix][iz], top[ix + 1][iz], bottom[ix + 1][iz], bottom[ix][iz]]
            mid = slab_inside(ix, TOP_NZ // 2)
            mesh.face(outward(mesh, quad, mid), 1, uv=True)
    for ix in (0, TOP_NX):
        for iz in range(TOP_NZ):
            quad = [top[ix][iz], top[ix][iz + 1], bottom[ix][iz + 1], bottom[ix][iz]]
            mid = slab_inside(TOP_NX // 2, iz)
            mesh.face(outward(mesh, quad, mid), 1, uv=True)


def build_collision_box(mesh):
    v = {}
    for sx in (-1, 1):
        for sy in (0, 1):
            for sz in (-1, 1):
                v[sx, sy, sz] = mesh.add(sx * HALF_LEN, sy * HEIGHT, sz * HALF_WID)
    sides = [
        [v[-1, 0, -1], v[1, 0, -1], v[1, 1, -1], v[-1, 1, -1]],   # z = -14
        [v[-1, 0, 1], v[1, 0, 1], v[1, 1, 1], v[-1, 1, 1]],       # z = +14
        [v[-1, 0, -1], v[-1, 0, 1], v[-1, 1, 1], v[-1, 1, -1]],   # x = -25
        [v[1, 0, -1], v[1, 0, 1], v[1, 1, 1], v[1, 1, -1]],       # x = +25
        [v[-1, 0, -1], v[1, 0, -1], v[1, 0, 1], v[-1, 0, 1]],     # bottom
        [v[-1, 1, -1], v[1, 1, -1], v[1, 1, 1], v[-1, 1, 1]],     # top
    ]
    centre = (0.0, HEIGHT / 2, 0.0)
    for quad in sides:
        # Each side splits along its diagonal from corner 0 to corner 2, which
        # crosses mid-height (y = 10) exactly at the middle of the side.
        for tri in ([quad[0], quad[1], quad[2]], [quad[0], quad[2], quad[3]]):
            mesh.face(outward(mesh, tri, centre), 0)


def format_object(name, mesh):
    out = [f'Object "{name}" {{', "\tdepth 0", "\tfolding 0", "\tscale 1.000000 1.000000 1.000000",
           "\trotation 0.000000 0.000000 0.000000", "\ttranslation 0.000000 0.000000 0.000000",
           "\tvisible 15", "\tlocking 0", "\tshading 1", "\tfacet 59.5",
           "\tcolor 0.898 0.498 0.698", "\tcolor_type 0",
           f"\tvertex {len(mesh.verts)} {{"]
    out += [f"\t\t{x:.4f} {y:.4f} {z:.4f}" for x, y, z in mesh.verts]
    out.append("\t}")
    out.append(f"\tface {len(mesh.faces)} {{")
    for idx, mat, uvs in mesh.faces:
        line = f"\t\t{len(idx)} V({' '.join(map(str, idx))}) M({mat})"
        if uvs:
            line += " UV(" + " ".join(f"{u:.5f} {v:.5f}" for u, v in uvs) + ")"
        out.append(line)
    out.append("\t}")
    out.append("}")
    return out


def main(path):
    sushi = Mesh()
    build_rice(sushi)
    build_topping(sushi)
    box = Mesh()
    build_collision_box(box)
    lines = [
        "Metasequoia Document",
        "Format Text Ver 1.0",
        "",
        "Scene {",
        "\tpos 0.0000 0.0000 1500.0000",
        "\tlookat 0.0000 10.0000 0.0000",
        "\thead -0.5236",
        "\tpich 0.5236",
        "\tortho 0",
        "\tzoom2 5.0000",
        "\tamb 0.250 0.250 0.250",
        "}",
        "Material 2 {",
        '\t"rice" col(0.980 0.965 0.925 1.000) dif(0.850) amb(0.650) emi(0.150) spc(0.050) power(5.00)',
        '\t"topping" col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.250) spc(0.350) '
        f'power(24.00) tex("{TEXTURE}")',
        "}",
    ]
    lines += format_object("sushi", sushi)
    lines += format_object("collision", box)
    lines.append("Eof")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Data/Model/sushi5.mqo")
