"""Background art of the courses, drawn as SVG from the course geometry.

World (x, z) maps to image pixel (x + 400, 300 - z): the image is 800 x 600
and lies centred on the world origin, one world unit per pixel.
"""
import base64
import math
import random

import course_geometry as geo

W, H = 800, 600


def px(p):
    return p[0] + 400.0, 300.0 - p[1]


def pts(points):
    return " ".join("%.1f,%.1f" % px(p) for p in points)


def path_closed(points):
    return "M" + " L".join("%.1f,%.1f" % px(p) for p in points) + " Z"


def path_open(points):
    return "M" + " L".join("%.1f,%.1f" % px(p) for p in points)


def edge_points(course, off, s0, s1, step=6.0):
    n = max(2, int(math.ceil(abs(s1 - s0) / step)))
    return [course.point(s0 + (s1 - s0) * k / n, off) for k in range(n + 1)]


def track_shape(course):
    return " ".join(path_closed(outline) for outline in course.wall_outlines())


def arc_ranges(course):
    """(s0, s1, sign) of every corner arc; sign > 0 for a left-hand bend."""
    out = []
    smp = course.samples
    cur = None
    for k, p in enumerate(smp):
        if p.arc:
            if cur is None or cur[2] != p.corner:
                if cur:
                    out.append(cur)
                cur = [p.s, p.s, p.corner]
            else:
                cur[1] = p.s
        elif cur:
            out.append(cur)
            cur = None
    if cur:
        out.append(cur)
    res = []
    for s0, s1, corner in out:
        res.append((s0, s1, course.arcs[corner]["sign"]))
    return res


def data_uri(path):
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")


def svg_doc(body, w=W, h=H, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d"><defs>%s</defs>%s</svg>' % (w, h, w, h, defs, body))


# ---------------------------------------------------------------------------
# Shared pieces

def kerbs(course, colours=("#e8352e", "#ffffff"), width=10, inset=5):
    out = []
    for s0, s1, sign in arc_ranges(course):
        for side in (1, -1):
            edge = edge_points(course, side * (course.half - inset), s0 - 20, s1 + 20)
            d = path_open(edge)
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%d"/>' % (d, colours[1], width))
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-dasharray="14 14"/>' %
                       (d, colours[0], width))
    return "".join(out)


def start_line(course, colours=("#ffffff", "#222222")):
    out = []
    x, z, d = course.at(0)
    n = geo.left_normal(d)
    cells = 10
    size = course.width / cells
    for row in range(2):
        for k in range(cells):
            off = -course.half + size * k
            a = row * size - size
            quad = [
                (x + d[0] * a + n[0] * off, z + d[1] * a + n[1] * off),
                (x + d[0] * (a + size) + n[0] * off, z + d[1] * (a + size) + n[1] * off),
                (x + d[0] * (a + size) + n[0] * (off + size), z + d[1] * (a + size) + n[1] * (off + size)),
                (x + d[0] * a + n[0] * (off + size), z + d[1] * a + n[1] * (off + size)),
            ]
            out.append('<polygon points="%s" fill="%s"/>' % (pts(quad), colours[(k + row) % 2]))
    return "".join(out)


def grid_marks(course, colour="#ffffff"):
    out = []
    for (x, z, h) in course.start_grid():
        r = math.radians(h)
        f = (math.cos(r), -math.sin(r))
        n = (-f[1], f[0])
        fx, fz = x + f[0] * 30, z + f[1] * 30
        a = (fx + n[0] * 18, fz + n[1] * 18)
        b = (fx - n[0] * 18, fz - n[1] * 18)
        c = (b[0] - f[0] * 14, b[1] - f[1] * 14)
        e = (a[0] - f[0] * 14, a[1] - f[1] * 14)
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="3" opacity="0.85"/>' %
                   (pts([e, a, b, c]), colour))
    return "".join(out)


def walls(course, colour, edge, width=12):
    d = track_shape(course)
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>' % (d, edge, width + 4) +
            '<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>' % (d, colour, width))


def clip_track(course):
    return '<clipPath id="track"><path d="%s" clip-rule="evenodd"/></clipPath>' % track_shape(course)


def rough(course, fills):
    out = []
    for material, strip, poly in course.rough_strips():
        fill, edge = fills[material]
        out.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="3" stroke-linejoin="round"/>' %
                   (pts(poly), fill, edge))
    return "".join(out)


def dots_in(poly, count, rng, colours, rmin, rmax):
    xs = [p[0] for p in poly]
    zs = [p[1] for p in poly]
    out = []
    tries = 0
    while len(out) < count and tries < count * 30:
        tries += 1
        p = (rng.uniform(min(xs), max(xs)), rng.uniform(min(zs), max(zs)))
        if inside(p, poly):
            q = px(p)
            out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>' %
                       (q[0], q[1], rng.uniform(rmin, rmax), rng.choice(colours)))
    return "".join(out)


def inside(p, poly):
    res = False
    for i in range(len(poly)):
        a, b = poly[i - 1], poly[i]
        if (a[1] > p[1]) != (b[1] > p[1]):
            if a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]) > p[0]:
                res = not res
    return res


def off_track(course, p, margin):
    """Whether a world point lies at least margin beyond the walls."""
    best = 1e9
    smp = course.samples
    for i in range(len(smp)):
        a, b = smp[i - 1], smp[i]
        dx, dz = b.x - a.x, b.z - a.z
        L = dx * dx + dz * dz
        t = 0 if L == 0 else max(0, min(1, ((p[0] - a.x) * dx + (p[1] - a.z) * dz) / L))
        best = min(best, math.hypot(p[0] - a.x - t * dx, p[1] - a.z - t * dz))
    return best >= course.half + margin


def scatter(course, rng, count, margin, keep=None, border=14):
    out = []
    tries = 0
    while len(out) < count and tries < count * 80:
        tries += 1
        p = (rng.uniform(-400 + border, 400 - border), rng.uniform(-300 + border, 300 - border))
        if off_track(course, p, margin) and (keep is None or keep(p)) and \
                all(math.hypot(p[0] - q[0], p[1] - q[1]) > margin * 1.6 for q in out):
            out.append(p)
    return out


# ---------------------------------------------------------------------------
# Themes

def theme_conveyor(course, frame, frames):
    rng = random.Random(11)
    defs = clip_track(course)
    defs += ('<pattern id="wood" width="800" height="40" patternUnits="userSpaceOnUse">'
             '<rect width="800" height="40" fill="#d9a66b"/>'
             '<path d="M0,8 C200,4 400,14 800,8 M0,22 C250,26 500,16 800,24 M0,34 C300,30 520,38 800,33" '
             'stroke="#c48f55" stroke-width="2.5" fill="none"/></pattern>'
             '<pattern id="tiles" width="40" height="40" patternUnits="userSpaceOnUse">'
             '<rect width="40" height="40" fill="#eef3f1"/><rect x="1" y="1" width="38" height="38" fill="#f7faf8" '
             'stroke="#d3ddd9" stroke-width="1.5"/></pattern>')
    body = ['<rect width="800" height="600" fill="url(#wood)"/>']
    outer, inner = course.wall_outlines()
    # the counter inside the belt loop is the chef's tiled counter
    body.append('<path d="%s" fill="url(#tiles)"/>' % path_closed(inner))
    # noren curtain stripe along the top edge
    colours = ["#2b4c8c", "#f4efe3", "#c8323a", "#f4efe3"]
    for k in range(20):
        body.append('<rect x="%d" y="0" width="40" height="14" fill="%s"/>' % (k * 40, colours[k % 4]))
    # the belt: grey slats across the track
    body.append('<path d="%s" fill="#b9c2c9" fill-rule="evenodd"/>' % track_shape(course))
    slats = []
    s = 0.0
    shift = (frame % 2) * 9.0
    while s < course.length:
        a = course.point(s + shift, course.half)
        b = course.point(s + shift, -course.half)
        slats.append(path_open([a, b]))
        s += 18.0
    body.append('<g clip-path="url(#track)"><path d="%s" stroke="#9aa4ac" stroke-width="3" fill="none"/>'
                '<path d="%s" fill="none" stroke="#d8dee3" stroke-width="%d" opacity="0.5"/></g>' %
                (" ".join(slats), path_open(edge_points(course, 0, 0, course.length, 20)), course.width - 36))
    body.append(rough(course, {"rice": ("#fff6dc", "#d4bf8c")}))
    for material, strip, poly in course.rough_strips():
        body.append(dots_in(poly, 90, rng, ["#ffffff", "#e8dcbc", "#f9f3e3", "#f3a6a0"], 1.8, 3.4))
    # direction arrows painted on the belt
    for k in range(1, 9):
        x, z, d = course.at(course.length * (k + 0.5) / 9)
        body.append(arrow((x, z), d, "#e2e7ea"))
    body.append(start_line(course))
    body.append(grid_marks(course))
    body.append(walls(course, "#e6ecef", "#6d7a84", 10))
    # sushi plates on the counters
    def plate(p, colour):
        q = px(p)
        fish = rng.choice(["#f06a4f", "#f39a7b", "#fbfbf5", "#c7405b", "#f4b942"])
        return ('<g transform="translate(%.1f,%.1f) rotate(%d)">'
                '<ellipse cx="2" cy="3" rx="19" ry="19" fill="#000" opacity="0.18"/>'
                '<circle r="19" fill="#ffffff" stroke="%s" stroke-width="4"/>'
                '<rect x="-12" y="-6" width="24" height="12" rx="5" fill="#fdfdf8" stroke="#ddd" stroke-width="1"/>'
                '<rect x="-13" y="-7" width="26" height="8" rx="4" fill="%s"/></g>' %
                (q[0], q[1], rng.randint(0, 180), colour, fish))
    for p in scatter(course, rng, 24, 30, keep=lambda p: p[1] < 262, border=24):
        if True:
            body.append(plate(p, rng.choice(["#3d6fc4", "#d83b3b", "#e8b923", "#3aa36a", "#222"])))
    # tea cups
    for p in scatter(course, random.Random(5), 10, 22, keep=lambda p: p[1] < 270, border=20):
        q = px(p)
        if True:
            body.append('<circle cx="%.1f" cy="%.1f" r="9" fill="#2f6b4a" stroke="#1d4330" stroke-width="2"/>'
                        '<circle cx="%.1f" cy="%.1f" r="5" fill="#9bc27a"/>' % (q[0], q[1], q[0], q[1]))
    return svg_doc("".join(body), defs=defs)


def arrow(p, d, colour):
    n = geo.left_normal(d)
    tip = (p[0] + d[0] * 16, p[1] + d[1] * 16)
    a = (p[0] - d[0] * 10 + n[0] * 14, p[1] - d[1] * 10 + n[1] * 14)
    b = (p[0] - d[0] * 10 - n[0] * 14, p[1] - d[1] * 10 - n[1] * 14)
    m = (p[0] - d[0] * 2, p[1] - d[1] * 2)
    return '<polygon points="%s" fill="%s" opacity="0.8"/>' % (pts([tip, a, m, b]), colour)


def fuji(cx, cy, w, h):
    """Mount Fuji with its snow cap, base centred at (cx, cy) in pixels."""
    l, r, top = cx - w / 2, cx + w / 2, cy - h
    tw = w * 0.09
    body = ('<path d="M%.1f,%.1f L%.1f,%.1f Q%.1f,%.1f %.1f,%.1f L%.1f,%.1f Z" fill="#4f6fae"/>' %
            (l, cy, cx - tw, top, cx, top - 6, cx + tw, top, r, cy))
    body += ('<path d="M%.1f,%.1f L%.1f,%.1f Q%.1f,%.1f %.1f,%.1f L%.1f,%.1f Z" fill="#3d5a94"/>' %
             (cx, top + 4, cx + tw, top, cx + tw * 1.5, top, r, cy, cx + w * 0.12, cy))
    sy = top + h * 0.32
    sx = tw + (w / 2 - tw) * 0.32
    body += ('<path d="M%.1f,%.1f Q%.1f,%.1f %.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f '
             'L%.1f,%.1f L%.1f,%.1f Z" fill="#ffffff"/>' %
             (cx - tw, top, cx, top - 6, cx + tw, top, cx + sx, sy,
              cx + sx * 0.55, sy - 10, cx + sx * 0.25, sy + 6, cx - sx * 0.1, sy - 8, cx - sx * 0.45, sy + 5,
              cx - sx, sy))
    return body


def theme_fuji(course, frame, frames):
    rng = random.Random(21)
    defs = ('<pattern id="grass" width="24" height="24" patternUnits="userSpaceOnUse">'
            '<rect width="24" height="24" fill="#7cc25a"/><path d="M4,18 l2,-6 l2,6 M15,9 l2,-6 l2,6" '
            'stroke="#69ad4a" stroke-width="1.6" fill="none"/></pattern>'
            '<pattern id="sand" width="16" height="16" patternUnits="userSpaceOnUse">'
            '<rect width="16" height="16" fill="#efd28c"/><circle cx="4" cy="5" r="1.2" fill="#d6b56a"/>'
            '<circle cx="11" cy="12" r="1.2" fill="#d6b56a"/></pattern>'
            '<pattern id="rough" width="20" height="20" patternUnits="userSpaceOnUse">'
            '<rect width="20" height="20" fill="#4f9a3b"/><path d="M3,15 l2,-7 l2,7 M12,8 l2,-7 l2,7" '
            'stroke="#3c7f2c" stroke-width="2" fill="none"/></pattern>'
            '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#bfe6ff"/>'
            '<stop offset="1" stop-color="#e9f7ff"/></linearGradient>')
    defs += clip_track(course)
    body = ['<rect width="800" height="600" fill="url(#grass)"/>']
    outer, inner = course.wall_outlines()
    # the infield: a lake under the mountain
    body.append('<path d="%s" fill="url(#sky)"/>' % path_closed(inner))
    xs = [p[0] for p in inner]
    zs = [p[1] for p in inner]
    base_z = min(zs) + 28
    cx = (min(xs) + max(xs)) / 2.0
    bx, by = px((cx, base_z))
    body.append('<g clip-path="url(#infield)">')
    body.append(fuji(bx, by, 330, 150))
    body.append('<rect x="0" y="%.1f" width="800" height="80" fill="#5db0e0"/>' % by)
    body.append('<path d="M%.1f,%.1f l40,0 M%.1f,%.1f l60,0 M%.1f,%.1f l30,0" stroke="#ffffff" stroke-width="3" '
                'opacity="0.7"/>' % (bx - 120, by + 12, bx + 20, by + 20, bx - 40, by + 8))
    body.append('</g>')
    defs += '<clipPath id="infield"><path d="%s"/></clipPath>' % path_closed(inner)
    body.append('<path d="%s" fill="#5b5f66" fill-rule="evenodd"/>' % track_shape(course))
    body.append('<path d="%s" fill="none" stroke="#656a72" stroke-width="%d" clip-path="url(#track)"/>' %
                (path_closed(edge_points(course, 0, 0, course.length, 20)), course.width - 40))
    # centre dashes
    body.append('<path d="%s" fill="none" stroke="#f2f2f2" stroke-width="3" stroke-dasharray="18 22"/>' %
                path_closed(edge_points(course, 0, 0, course.length, 8)))
    body.append(kerbs(course))
    body.append(rough(course, {"sand": ("url(#sand)", "#d8b66c"), "grass": ("url(#rough)", "#3c7f2c")}))
    body.append(start_line(course))
    body.append(grid_marks(course))
    body.append(walls(course, "#f4f4f4", "#2e6bd1", 8))
    # cherry trees and bushes around
    for p in scatter(course, rng, 16, 34, keep=lambda p: not inside(p, inner), border=26):
        q = px(p)
        body.append('<circle cx="%.1f" cy="%.1f" r="19" fill="#000" opacity="0.15"/>' % (q[0] + 3, q[1] + 4))
        body.append('<circle cx="%.1f" cy="%.1f" r="18" fill="#f7b6cf"/>' % q)
        for k in range(5):
            a = k * 2 * math.pi / 5 + rng.random()
            body.append('<circle cx="%.1f" cy="%.1f" r="8" fill="#fbd2e2"/>' %
                        (q[0] + math.cos(a) * 9, q[1] + math.sin(a) * 9))
        body.append('<circle cx="%.1f" cy="%.1f" r="4" fill="#e0709a"/>' % q)
    return svg_doc("".join(body), defs=defs)


def theme_garden(course, frame, frames):
    rng = random.Random(31)
    phase = frame / float(frames)
    defs = ('<pattern id="moss" width="22" height="22" patternUnits="userSpaceOnUse">'
            '<rect width="22" height="22" fill="#8cc46a"/><circle cx="5" cy="6" r="3" fill="#7db65c"/>'
            '<circle cx="16" cy="15" r="3.5" fill="#9bd07a"/></pattern>'
            '<pattern id="gravel" width="12" height="12" patternUnits="userSpaceOnUse">'
            '<rect width="12" height="12" fill="#a9a397"/><circle cx="3" cy="3" r="2" fill="#8d877b"/>'
            '<circle cx="9" cy="8" r="1.8" fill="#c2bcb0"/></pattern>'
            '<radialGradient id="water" cx="0.5" cy="0.45" r="0.6"><stop offset="0" stop-color="#7fd0f0"/>'
            '<stop offset="1" stop-color="#3f9ccc"/></radialGradient>')
    defs += clip_track(course)
    body = ['<rect width="800" height="600" fill="url(#moss)"/>']
    outer, inner = course.wall_outlines()
    # the pond: the infield lake reaching the track along the water edge
    pond = pond_outline(course)
    defs += '<clipPath id="pond"><path d="%s"/></clipPath>' % path_closed(pond)
    body.append('<path d="%s" fill="url(#water)" stroke="#6f8f5a" stroke-width="4"/>' % path_closed(pond))
    body.append('<g clip-path="url(#pond)">')
    # ripples that grow and fade through the cycle
    for k, (rx, rz) in enumerate([(-150, -60), (40, -40), (180, -90), (-40, -110)]):
        for ring in range(2):
            t = (phase + ring * 0.5 + k * 0.25) % 1.0
            q = px((rx, rz))
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="#e8f8ff" '
                        'stroke-width="2" opacity="%.2f"/>' % (q[0], q[1], 6 + 34 * t, 3 + 17 * t, 0.8 * (1 - t)))
    body.append('</g>')
    # koi swimming round the pond
    for k, (colour, spot, rad, speed) in enumerate([("#ff7a2f", "#ffffff", 1.0, 1), ("#ffffff", "#e8412c", 0.75, -1),
                                                   ("#f6c343", "#ff7a2f", 0.5, 1)]):
        a = 2 * math.pi * (phase * speed + k / 3.0)
        cxz = pond_centre(course)
        p = (cxz[0] + math.cos(a) * 150 * rad, cxz[1] + math.sin(a) * 45 * rad)
        heading = math.degrees(math.atan2(-math.cos(a) * 45 * rad * speed, -math.sin(a) * 150 * rad * speed))
        q = px(p)
        body.append('<g transform="translate(%.1f,%.1f) rotate(%.1f)">'
                    '<ellipse rx="13" ry="5" fill="%s"/><circle cx="3" cy="0" r="3" fill="%s"/>'
                    '<path d="M-12,0 l-8,-6 l2,6 l-2,6 z" fill="%s"/></g>' % (q[0], q[1], heading, colour, spot, colour))
    # lily pads
    for (lx, lz) in [(-200, -30), (120, -20), (220, -60)]:
        q = px((lx, lz))
        body.append('<path d="M%.1f,%.1f m0,0 l14,-4 a15,15 0 1,1 -2,-10 z" fill="#4f9e4a" stroke="#3b7d37" '
                    'stroke-width="1.5"/>' % q)
    body.append('<path d="%s" fill="#e4dccb" fill-rule="evenodd"/>' % track_shape(course))
    # raked lines along the path
    for off in (-40, -20, 0, 20, 40):
        body.append('<path d="%s" fill="none" stroke="#d3c9b3" stroke-width="2.5"/>' %
                    path_closed(edge_points(course, off, 0, course.length, 10)))
    fills = {"water": ("url(#water)", "#5a8fb0"), "gravel": ("url(#gravel)", "#a89f8c")}
    body.append(rough(course, fills))
    for material, strip, poly in course.rough_strips():
        if material == "water":
            c = (sum(p[0] for p in poly) / len(poly), sum(p[1] for p in poly) / len(poly))
            q = px(c)
            t = phase
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="#e8f8ff" '
                        'stroke-width="2" opacity="%.2f"/>' % (q[0] + 40, q[1], 5 + 20 * t, 3 + 8 * t, 0.8 * (1 - t)))
    body.append(kerbs(course, colours=("#7a6a58", "#efe8da"), width=8, inset=4))
    body.append(start_line(course))
    body.append(grid_marks(course, "#7a6a58"))
    body.append(walls(course, "#a8a39a", "#5e5a52", 10))
    # stones, bonsai pines and a stone lantern around the garden
    for p in scatter(course, rng, 14, 30, keep=lambda p: not inside(p, pond), border=24):
        q = px(p)
        if rng.random() < 0.5:
            body.append('<circle cx="%.1f" cy="%.1f" r="18" fill="#000" opacity="0.15"/>' % (q[0] + 3, q[1] + 4))
            for k in range(4):
                a = k * math.pi / 2 + rng.random()
                body.append('<circle cx="%.1f" cy="%.1f" r="10" fill="#2f7a44"/>' %
                            (q[0] + math.cos(a) * 8, q[1] + math.sin(a) * 8))
            body.append('<circle cx="%.1f" cy="%.1f" r="9" fill="#3f9a58"/>' % q)
        else:
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="14" ry="10" fill="#9c978e" stroke="#6f6b64" '
                        'stroke-width="2"/><ellipse cx="%.1f" cy="%.1f" rx="6" ry="3" fill="#bdb8af"/>' %
                        (q[0], q[1], q[0] - 3, q[1] - 3))
    # a small red bridge-like frame across the top: a torii in the corner
    return svg_doc("".join(body), defs=defs)


def pond_centre(course):
    outer, inner = course.wall_outlines()
    xs = [p[0] for p in inner]
    zs = [p[1] for p in inner]
    return (min(xs) + max(xs)) / 2.0, min(zs) + 70


def pond_outline(course):
    """An oval in the infield that reaches past the water edge of the track."""
    c = pond_centre(course)
    out = []
    for k in range(48):
        a = 2 * math.pi * k / 48
        r = 1 + 0.06 * math.sin(3 * a)
        out.append((c[0] + math.cos(a) * 215 * r, c[1] + math.sin(a) * 85 * r))
    return out


def infields(course):
    return course.wall_outlines()[1:]


def centre_dashes(course, colour, width=3, dash="18 22", skip_crossing=True):
    """Dashes down the middle, left out where the route crosses itself."""
    runs, cur = [], []
    s, step = 0.0, 8.0
    while s <= course.length:
        x, z, _ = course.at(s)
        if skip_crossing and course.desc.get("crossing") and course.far_distance((x, z), s) < course.width:
            if len(cur) > 1:
                runs.append(cur)
            cur = []
        else:
            cur.append((x, z))
        s += step
    if len(cur) > 1:
        runs.append(cur)
    d = " ".join(path_open(r) for r in runs)
    return '<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-dasharray="%s"/>' % (d, colour, width, dash)


def lantern(q, r, lit):
    """A red paper lantern seen from above, with its glow."""
    glow = ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="url(#glow)" opacity="%.2f"/>' %
            (q[0], q[1], r * 3.2, 0.95 if lit else 0.7))
    return glow + ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#e0342c" stroke="#7a1712" stroke-width="2"/>'
                   '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="#f58a5c" stroke-width="1.5"/>'
                   '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#2b2420"/>' %
                   (q[0], q[1], r, q[0], q[1], r * 0.62, q[0], q[1], r * 0.28))


def stall(q, w, h, angle, colour):
    """A festival stall's roof: an awning striped in its colour and white."""
    stripes = "".join('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>' %
                      (-w / 2 + k * w / 6, -h / 2, w / 6, h, colour if k % 2 == 0 else "#fbf6ea") for k in range(6))
    return ('<g transform="translate(%.1f,%.1f) rotate(%.1f)">'
            '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#000" opacity="0.3"/>%s'
            '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="none" stroke="#3b2a20" stroke-width="2"/>'
            '<line x1="%.1f" y1="0" x2="%.1f" y2="0" stroke="#3b2a20" stroke-width="2"/></g>' %
            (q[0], q[1], angle, -w / 2 + 4, -h / 2 + 5, w, h, stripes, -w / 2, -h / 2, w, h, -w / 2, w / 2))


def theme_festival(course, frame, frames):
    """A summer fair at night: paved lanes between the stalls, lanterns
    strung along them and a shrine crest where the lanes cross."""
    rng = random.Random(41)
    defs = ('<pattern id="earth" width="26" height="26" patternUnits="userSpaceOnUse">'
            '<rect width="26" height="26" fill="#3e3128"/><circle cx="6" cy="7" r="1.6" fill="#4d3e33"/>'
            '<circle cx="18" cy="17" r="1.3" fill="#332820"/><circle cx="20" cy="5" r="1" fill="#54453a"/></pattern>'
            '<pattern id="stones" width="36" height="24" patternUnits="userSpaceOnUse">'
            '<rect width="36" height="24" fill="#9b958c"/>'
            '<path d="M0,0.5 H36 M0,12.5 H36 M0.5,0 V12 M18.5,12 V24" stroke="#7d776f" stroke-width="1.5"/></pattern>'
            '<pattern id="gravel" width="12" height="12" patternUnits="userSpaceOnUse">'
            '<rect width="12" height="12" fill="#b3aa98"/><circle cx="3" cy="3" r="2" fill="#958d7c"/>'
            '<circle cx="9" cy="8" r="1.8" fill="#cdc5b4"/></pattern>'
            '<pattern id="deck" width="20" height="20" patternUnits="userSpaceOnUse">'
            '<rect width="20" height="20" fill="#6e4a2e"/><path d="M0,10 H20 M0,0.5 H20" stroke="#5a3b23" '
            'stroke-width="1.5"/></pattern>'
            '<radialGradient id="glow"><stop offset="0" stop-color="#ffd27a" stop-opacity="0.75"/>'
            '<stop offset="1" stop-color="#ffb347" stop-opacity="0"/></radialGradient>')
    defs += clip_track(course)
    body = ['<rect width="800" height="600" fill="url(#earth)"/>']
    # the two squares inside the loops: wooden decks with stalls round them
    for k, island in enumerate(infields(course)):
        body.append('<path d="%s" fill="url(#deck)" stroke="#2b1d14" stroke-width="3"/>' % path_closed(island))
        xs = [p[0] for p in island]
        zs = [p[1] for p in island]
        cx, cz = (min(xs) + max(xs)) / 2.0, (min(zs) + max(zs)) / 2.0
        for j, dz in enumerate((-70, 0, 70)):
            body.append(stall(px((cx, cz + dz)), 44, 28, 0, ["#c8323a", "#2b5fa8", "#e0962a"][(j + k) % 3]))
    body.append('<path d="%s" fill="url(#stones)" fill-rule="evenodd"/>' % track_shape(course))
    body.append(rough(course, {"gravel": ("url(#gravel)", "#8f8776")}))
    # the crest where the lanes cross
    crossing = crossing_point(course)
    if crossing:
        q = px(crossing)
        body.append('<circle cx="%.1f" cy="%.1f" r="40" fill="none" stroke="#c8323a" stroke-width="6" opacity="0.8"/>'
                    % q)
        for k in range(3):
            a = k * 2 * math.pi / 3 + 0.3
            body.append('<circle cx="%.1f" cy="%.1f" r="13" fill="#c8323a" opacity="0.8"/>' %
                        (q[0] + math.cos(a) * 16, q[1] + math.sin(a) * 16))
    body.append(centre_dashes(course, "#d9d2c4", 3, "10 26"))
    body.append(start_line(course))
    body.append(grid_marks(course))
    body.append(walls(course, "#f3ece0", "#b3262d", 8))
    # stalls and lanterns out in the fair ground
    for p in scatter(course, rng, 22, 26, border=22):
        q = px(p)
        if rng.random() < 0.35:
            body.append(stall(q, 40, 26, rng.choice([0, 90, 15, -15]),
                              rng.choice(["#c8323a", "#2b5fa8", "#e0962a", "#3a8f5a"])))
        else:
            body.append(lantern(q, 8, True))
    # lanterns on the decks
    for island in infields(course):
        for p in island[::6]:
            c = (sum(a for a, _ in island) / len(island), sum(b for _, b in island) / len(island))
            d = math.hypot(p[0] - c[0], p[1] - c[1])
            if d > 0:
                q = px((p[0] + (c[0] - p[0]) * 14 / d, p[1] + (c[1] - p[1]) * 14 / d))
                body.append(lantern(q, 5, False))
    return svg_doc("".join(body), defs=defs)


def crossing_point(course):
    """The point where the route crosses itself, or None."""
    if not course.desc.get("crossing"):
        return None
    best, where = 1e9, None
    s = 0.0
    while s < course.length:
        x, z, _ = course.at(s)
        d = course.far_distance((x, z), s)
        if d < best:
            best, where = d, (x, z)
        s += 4.0
    return where


def theme_coast(course, frame, frames):
    """A seaside road: asphalt over the beach, the sea coming in at the top
    and a pine wood on the dune inside the loop."""
    rng = random.Random(51)
    defs = ('<pattern id="beach" width="18" height="18" patternUnits="userSpaceOnUse">'
            '<rect width="18" height="18" fill="#f1dca4"/><circle cx="4" cy="5" r="1.1" fill="#d9c083"/>'
            '<circle cx="13" cy="12" r="1.2" fill="#e3cc93"/><circle cx="10" cy="3" r="0.8" fill="#fff3cf"/></pattern>'
            '<pattern id="sand" width="16" height="16" patternUnits="userSpaceOnUse">'
            '<rect width="16" height="16" fill="#ead08a"/><circle cx="4" cy="5" r="1.4" fill="#c9a95d"/>'
            '<circle cx="11" cy="12" r="1.4" fill="#c9a95d"/></pattern>'
            '<pattern id="dune" width="24" height="24" patternUnits="userSpaceOnUse">'
            '<rect width="24" height="24" fill="#8fbf62"/><path d="M4,18 l2,-6 l2,6 M15,9 l2,-6 l2,6" '
            'stroke="#7aa94f" stroke-width="1.6" fill="none"/></pattern>'
            '<linearGradient id="sea" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1f6fb2"/>'
            '<stop offset="1" stop-color="#4fb3d9"/></linearGradient>')
    defs += clip_track(course)
    body = ['<rect width="800" height="600" fill="url(#beach)"/>']
    # the sea: a shore line waving across the top third of the picture
    shore = []
    for k in range(0, 41):
        x = -400 + k * 20
        shore.append((x, 150 + 22 * math.sin(k * 0.55) + 10 * math.sin(k * 1.7)))
    sea = shore + [(400, 300), (-400, 300)]
    body.append('<path d="%s" fill="url(#sea)"/>' % path_closed(sea))
    for row, (dz, op) in enumerate([(0, 0.9), (16, 0.55), (34, 0.35)]):
        body.append('<path d="%s" fill="none" stroke="#ffffff" stroke-width="%d" opacity="%.2f"/>' %
                    (path_open([(x, z + dz) for x, z in shore]), 4 - row, op))
    # the dune inside the loop, with its pines
    island = infields(course)[0]
    body.append('<path d="%s" fill="url(#dune)" stroke="#e6d19b" stroke-width="10"/>' % path_closed(island))
    body.append('<path d="%s" fill="#5b5f66" fill-rule="evenodd"/>' % track_shape(course))
    body.append('<path d="%s" fill="none" stroke="#676b72" stroke-width="%d" clip-path="url(#track)"/>' %
                (path_closed(edge_points(course, 0, 0, course.length, 20)), course.width - 40))
    for side in (1, -1):
        body.append('<path d="%s" fill="none" stroke="#f4f4f4" stroke-width="3"/>' %
                    path_closed(edge_points(course, side * (course.half - 14), 0, course.length, 8)))
    body.append(centre_dashes(course, "#f2d24a", 3, "24 18"))
    body.append(kerbs(course, colours=("#2e6bd1", "#ffffff")))
    body.append(rough(course, {"sand": ("url(#sand)", "#d3b468")}))
    body.append(start_line(course))
    body.append(grid_marks(course))
    body.append(walls(course, "#ffffff", "#2e6bd1", 8))
    for p in scatter(course, rng, 14, 30, keep=lambda p: inside(p, island), border=26):
        q = px(p)
        body.append('<circle cx="%.1f" cy="%.1f" r="20" fill="#000" opacity="0.15"/>' % (q[0] + 4, q[1] + 5))
        for k in range(6):
            a = k * math.pi / 3 + rng.random() * 0.5
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="11" ry="6" fill="#2f6b3a" transform="rotate(%.0f %.1f %.1f)"/>'
                        % (q[0] + math.cos(a) * 9, q[1] + math.sin(a) * 9, math.degrees(a), q[0] + math.cos(a) * 9,
                           q[1] + math.sin(a) * 9))
        body.append('<circle cx="%.1f" cy="%.1f" r="7" fill="#3f8a4a"/>' % q)
    # parasols and towels on the beach, rocks in the surf
    for p in scatter(course, random.Random(53), 16, 26, keep=lambda p: not inside(p, island), border=22):
        q = px(p)
        if p[1] > 140:
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="13" ry="9" fill="#7d7a73" stroke="#55524c" '
                        'stroke-width="2"/><path d="M%.1f,%.1f a16,8 0 0,1 32,0" fill="none" stroke="#ffffff" '
                        'stroke-width="2" opacity="0.7"/>' % (q[0], q[1], q[0] - 16, q[1] + 6))
        elif rng.random() < 0.6:
            colours = rng.choice([("#e8412c", "#ffffff"), ("#2b5fa8", "#f4d03f"), ("#3aa36a", "#ffffff")])
            body.append('<circle cx="%.1f" cy="%.1f" r="17" fill="#000" opacity="0.15"/>' % (q[0] + 4, q[1] + 5))
            for k in range(8):
                a0, a1 = k * math.pi / 4, (k + 1) * math.pi / 4
                body.append('<path d="M%.1f,%.1f L%.1f,%.1f A16,16 0 0,1 %.1f,%.1f Z" fill="%s"/>' %
                            (q[0], q[1], q[0] + 16 * math.cos(a0), q[1] + 16 * math.sin(a0),
                             q[0] + 16 * math.cos(a1), q[1] + 16 * math.sin(a1), colours[k % 2]))
        else:
            body.append('<rect x="%.1f" y="%.1f" width="16" height="28" rx="2" fill="%s" '
                        'transform="rotate(%d %.1f %.1f)"/>' % (q[0] - 8, q[1] - 14, rng.choice(["#f39a7b", "#7fc8e8"]),
                                                               rng.randint(-30, 30), q[0], q[1]))
    return svg_doc("".join(body), defs=defs)


def bamboo(q, r, rng):
    """A clump of bamboo seen from above: the cut ends of its culms."""
    out = ['<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#000" opacity="0.2"/>' % (q[0] + 4, q[1] + 5, r + 6)]
    for k in range(rng.randint(4, 7)):
        a = rng.random() * 2 * math.pi
        d = rng.random() * r
        c = (q[0] + math.cos(a) * d, q[1] + math.sin(a) * d)
        size = rng.uniform(4.5, 7.5)
        out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#7fb446" stroke="#4e7d25" stroke-width="2"/>'
                   '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#d8e6a8"/>' % (c[0], c[1], size, c[0], c[1], size * 0.45))
    for k in range(6):
        a = rng.random() * 2 * math.pi
        c = (q[0] + math.cos(a) * (r + 6), q[1] + math.sin(a) * (r + 6))
        out.append('<ellipse cx="%.1f" cy="%.1f" rx="9" ry="2.6" fill="#5f9a37" transform="rotate(%.0f %.1f %.1f)"/>'
                   % (c[0], c[1], math.degrees(a), c[0], c[1]))
    return "".join(out)


def theme_bamboo(course, frame, frames):
    """A narrow earth path winding through a bamboo grove."""
    rng = random.Random(61)
    defs = ('<pattern id="floor" width="28" height="28" patternUnits="userSpaceOnUse">'
            '<rect width="28" height="28" fill="#41603a"/><ellipse cx="7" cy="8" rx="5" ry="1.6" fill="#56784a" '
            'transform="rotate(30 7 8)"/><ellipse cx="20" cy="19" rx="5" ry="1.6" fill="#364f30" '
            'transform="rotate(-40 20 19)"/><ellipse cx="21" cy="6" rx="4" ry="1.4" fill="#8a7a3e" '
            'transform="rotate(70 21 6)"/></pattern>'
            '<pattern id="path" width="20" height="20" patternUnits="userSpaceOnUse">'
            '<rect width="20" height="20" fill="#b89868"/><circle cx="5" cy="6" r="1.4" fill="#a3845a"/>'
            '<circle cx="14" cy="15" r="1.2" fill="#c9ab7c"/></pattern>'
            '<pattern id="leaves" width="18" height="18" patternUnits="userSpaceOnUse">'
            '<rect width="18" height="18" fill="#9c8a4a"/><ellipse cx="5" cy="5" rx="5" ry="1.8" fill="#c2a85a" '
            'transform="rotate(25 5 5)"/><ellipse cx="13" cy="13" rx="5" ry="1.8" fill="#7c6c34" '
            'transform="rotate(-35 13 13)"/></pattern>')
    defs += clip_track(course)
    body = ['<rect width="800" height="600" fill="url(#floor)"/>']
    body.append('<path d="%s" fill="url(#path)" fill-rule="evenodd"/>' % track_shape(course))
    body.append('<path d="%s" fill="none" stroke="#a88a5c" stroke-width="%d" opacity="0.6" clip-path="url(#track)"/>' %
                (path_closed(edge_points(course, 0, 0, course.length, 10)), course.width - 50))
    body.append(rough(course, {"leaves": ("url(#leaves)", "#6e5f2c")}))
    body.append(start_line(course))
    body.append(grid_marks(course, "#f4ecd8"))
    # a fence of split bamboo along both sides
    body.append(walls(course, "#d8c47a", "#6b5a2a", 8))
    body.append('<path d="%s" fill="none" stroke="#8e7a3a" stroke-width="2" stroke-dasharray="3 21"/>' %
                track_shape(course))
    for p in scatter(course, rng, 40, 22, border=18):
        body.append(bamboo(px(p), rng.uniform(6, 12), rng))
    # a few stone lanterns
    for p in scatter(course, random.Random(67), 4, 18, border=30):
        q = px(p)
        body.append('<rect x="%.1f" y="%.1f" width="20" height="20" fill="#9c978e" stroke="#5e5a52" stroke-width="2"/>'
                    '<circle cx="%.1f" cy="%.1f" r="5" fill="#ffe9a8"/>' % (q[0] - 10, q[1] - 10, q[0], q[1]))
    return svg_doc("".join(body), defs=defs)


THEMES = {"conveyor": theme_conveyor, "fuji": theme_fuji, "garden": theme_garden,
          "festival": theme_festival, "coast": theme_coast, "bamboo": theme_bamboo}


def background_svg(course, frame, frames):
    return THEMES[course.desc["theme"]](course, frame, frames)


def picture_svg(course, background_png):
    """The framed picture of the course menu: 800 x 600, the course in the middle.

    The course page shows it at 0.4 centred on x = 480, so it ends at x = 640,
    well left of the best-lap label beside it."""
    w, h = 800, 600
    iw, ih = 736, 552
    x0, y0 = (w - iw) / 2.0, (h - ih) / 2.0
    base, light = {"conveyor": ("#c8323a", "#d9545b"), "fuji": ("#2e6bd1", "#4c86e0"),
                   "garden": ("#5e7d46", "#74955a"), "festival": ("#7a2a6e", "#93448a"),
                   "coast": ("#1f7fa8", "#3c98bf"), "bamboo": ("#6b7d2e", "#849646")}[course.desc["theme"]]
    defs = ('<pattern id="waves" width="48" height="24" patternUnits="userSpaceOnUse">'
            '<rect width="48" height="24" fill="%s"/>'
            '<path d="M0,24 a24,24 0 0,1 48,0 M8,24 a16,16 0 0,1 32,0 M16,24 a8,8 0 0,1 16,0" '
            'fill="none" stroke="%s" stroke-width="3"/></pattern>' % (base, light))
    body = ('<rect x="2" y="2" width="%d" height="%d" rx="30" fill="url(#waves)" stroke="#3a2a1a" stroke-width="4"/>'
            '<rect x="%.1f" y="%.1f" width="%d" height="%d" rx="8" fill="#f7efe0"/>'
            '<image x="%.1f" y="%.1f" width="%d" height="%d" xlink:href="%s" preserveAspectRatio="none"/>'
            '<rect x="%.1f" y="%.1f" width="%d" height="%d" fill="none" stroke="#3a2a1a" stroke-width="3"/>' %
            (w - 4, h - 4, x0 - 8, y0 - 8, iw + 16, ih + 16,
             x0, y0, iw, ih, data_uri(background_png), x0, y0, iw, ih))
    return svg_doc(body, w, h, defs)


def overlay_svg(course, background_png):
    """Debug view: the shapes of the course file drawn over the background."""
    body = ['<image x="0" y="0" width="800" height="600" xlink:href="%s" opacity="0.6"/>' % data_uri(background_png)]
    for outline in course.wall_outlines():
        body.append('<path d="%s" fill="none" stroke="#ff00ff" stroke-width="2"/>' % path_closed(outline))
        a, b = outline[0], outline[1]
        body.append('<circle cx="%.1f" cy="%.1f" r="4" fill="#ff00ff"/>' % px(a))
    for k, (a, b) in enumerate(course.gates()):
        body.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#0000ff" stroke-width="2"/>' %
                    (px(a) + px(b)))
        q = px(a)
        body.append('<text x="%.1f" y="%.1f" font-size="14" fill="#0000ff">%d</text>' % (q[0], q[1], k))
    for material, strip, poly in course.rough_strips():
        for i in range(len(strip) - 2):
            body.append('<polygon points="%s" fill="#ffff00" fill-opacity="0.3" stroke="#aa8800" stroke-width="1"/>' %
                        pts(strip[i:i + 3]))
    for (x, z, r) in course.item_areas():
        q = px((x, z))
        body.append('<circle cx="%.1f" cy="%.1f" r="%d" fill="none" stroke="#00aa00" stroke-width="2"/>' %
                    (q[0], q[1], r))
    for (x, z, h) in course.start_grid():
        box = geo.car_box(x, z, math.radians(h))
        body.append('<polygon points="%s" fill="#ff0000" fill-opacity="0.4" stroke="#000"/>' % pts(box))
    return svg_doc("".join(body))
