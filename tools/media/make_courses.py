#!/usr/bin/env python3
"""Builds the three race courses from their descriptions in assets/courses/.

For each course it writes the course file Data/Course/<file>.scsd, the
background image(s) Data/Graphic/bg_*.png and the framed picture shown on the
course menu.  Walls, gates and rough ground in the course file and in the art
come from the same sampled centre line, so they always agree.

Usage: make_courses.py [--overlay DIR]   (DIR: also write debug overlays)
"""
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_geometry as geo  # noqa: E402
import course_art  # noqa: E402

DATA = os.path.join(geo.ROOT, "Data")


def background_names(desc):
    if desc["frames"] == 1:
        return [desc["background"] + ".png"]
    return ["%s_%d.png" % (desc["background"], k) for k in range(desc["frames"])]


def write_course_file(course, path):
    desc = course.desc
    lines = [" ".join(background_names(desc)) + " -1", ""]
    for outline in course.wall_outlines():
        lines.append(str(len(outline)))
        for k in range(0, len(outline), 8):
            lines.append("  " + "  ".join("%d %d" % p for p in outline[k:k + 8]))
    lines += ["-1", ""]
    for k, (a, b) in enumerate(course.gates()):
        lines.append("%d %d %d %d %d" % (k, a[0], a[1], b[0], b[1]))
    lines += ["-1", ""]
    for k, (x, z, h) in enumerate(course.start_grid()):
        lines.append("%d %g %g %g" % (k, x, z, h))
    lines += ["-1", ""]
    areas = course.item_areas()
    lines.append(str(len(areas)))
    for (x, z, r) in areas:
        lines.append("  %d %d %d" % (x, z, r))
    lines += ["-1", ""]
    for material, strip, _ in course.rough_strips():
        lines.append(str(len(strip)))
        for k in range(0, len(strip), 8):
            lines.append("  " + "  ".join("%d %d" % p for p in strip[k:k + 8]))
    lines += ["-1", ""]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


def render_svg(svg, png, width=None, height=None):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg)
        name = f.name
    try:
        cmd = ["rsvg-convert", "-o", png]
        if width:
            cmd += ["-w", str(width), "-h", str(height)]
        subprocess.run(cmd + [name], check=True)
    finally:
        os.unlink(name)


def main(argv):
    overlay_dir = None
    if len(argv) > 2 and argv[1] == "--overlay":
        overlay_dir = argv[2]
        os.makedirs(overlay_dir, exist_ok=True)
    os.makedirs(os.path.join(DATA, "Course"), exist_ok=True)
    os.makedirs(os.path.join(DATA, "Graphic"), exist_ok=True)
    for name in geo.COURSE_NAMES:
        desc = geo.load_description(name)
        course = geo.Course(desc)
        write_course_file(course, os.path.join(DATA, "Course", desc["file"]))
        names = background_names(desc)
        for frame, bg in enumerate(names):
            svg = course_art.background_svg(course, frame, len(names))
            render_svg(svg, os.path.join(DATA, "Graphic", bg))
        first = os.path.join(DATA, "Graphic", names[0])
        render_svg(course_art.picture_svg(course, first), os.path.join(DATA, "Graphic", desc["picture"]))
        if overlay_dir:
            svg = course_art.overlay_svg(course, first)
            render_svg(svg, os.path.join(overlay_dir, name + "_overlay.png"))
        print("course %s: %s, %d background(s), length %.0f" % (desc["title"], desc["file"], len(names), course.length))


if __name__ == "__main__":
    main(sys.argv)
