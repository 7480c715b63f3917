#include "course_family.h"

#include "course_sketch.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
using Outline = std::vector<IntPoint2>;

// Lengths of a course of the given size.
struct Scale {
    double size;
    int operator()(double v) const { return static_cast<int>(std::lround(v * size)); }
    double At(double v) const { return v * size; }
};

}  // namespace

// Three posts in a row; the route weaves over the first, under the second and
// over the third, round the far end, then back the other way under, over and
// under, round the near end: between the posts it crosses its own first pass.
CourseData CrossingCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int post = s(70), gap = s(320);
    course.walls = {BoxOutline(s(-560), s(-280), s(560), s(280), true), EllipseOutline(-gap, 0, post, post, false, 24),
                    EllipseOutline(0, 0, post, post, false, 24), EllipseOutline(gap, 0, post, post, false, 24)};
    const int top = s(280), right = s(560);
    course.gates = {{{-gap, post}, {-gap, top}},       {{0, -post}, {0, -top}},      {{gap, post}, {gap, top}},
                    {{gap + post, 0}, {right, 0}},     {{gap, -post}, {gap, -top}},  {{0, post}, {0, top}},
                    {{-gap, -post}, {-gap, -top}},     {{-gap - post, 0}, {-right, 0}}};
    // Left of the near post, facing up and right toward the first gate.
    const VectorD spots[kSeatCount] = {{s.At(-430.0), 0, s.At(70.0)}, {s.At(-500.0), 0, s.At(70.0)}, {s.At(-430.0), 0, s.At(140.0)},
                                       {s.At(-500.0), 0, s.At(140.0)}};
    PlaceStartGrid(course, spots, HeadingOf(1, 1));
    course.itemAreas = {{s(470), s(-150), 20}};
    FinishSketch(course);
    return course;
}

// An L-shaped lane closed at both ends: out along it and round the bend to
// the far end, back the same way to the near end, and out again. Each leg
// lies on top of the other.
CourseData OutAndBackCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int half = 65;  // the lane is 130 wide at every size
    const int west = s(-450), east = s(250), north = s(400), bend = east - 2 * half;
    course.walls = {Outline{{west, -half}, {east, -half}, {east, north}, {bend, north}, {bend, half}, {west, half}}};
    // The third gate, half way up the bend's leg, counts only on the way back.
    course.gates = {{{s(-100), -half}, {s(-100), half}},
                    {{bend, north - s(70)}, {east, north - s(70)}},
                    {{bend, s(160)}, {east, s(160)}},
                    {{west + s(70), -half}, {west + s(70), half}}};
    const VectorD spots[kSeatCount] = {{s.At(-290.0), 0, -30}, {s.At(-290.0), 0, 30}, {s.At(-350.0), 0, -30},
                                       {s.At(-350.0), 0, 30}};
    PlaceStartGrid(course, spots, 0.0);
    // No items: in a single lane every racer would run over every gari.
    FinishSketch(course);
    return course;
}

// A ring whose top straight is cut by fingers of wall, two hanging from the
// outer wall and one standing up from the infield: three hairpins in a row.
CourseData FingersCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int w = s(500), bottom = s(-300), top = s(480), island = s(350), islandTop = s(120), islandBottom = s(-120);
    const int hangTo = s(230), standTo = s(370), f = s(10), fx = s(200);
    Outline outer{{-w, bottom}, {w, bottom}, {w, top},       {fx + f, top},   {fx + f, hangTo},
                  {fx - f, hangTo}, {fx - f, top}, {-fx + f, top}, {-fx + f, hangTo}, {-fx - f, hangTo},
                  {-fx - f, top}, {-w, top}};
    Outline infield{{-island, islandBottom}, {-island, islandTop}, {-f, islandTop}, {-f, standTo},
                    {f, standTo},            {f, islandTop},       {island, islandTop}, {island, islandBottom}};
    course.walls = {outer, infield};
    course.gates = {{{-fx, hangTo}, {-fx, islandTop}}, {{0, standTo}, {0, top}},           {{fx, hangTo}, {fx, islandTop}},
                    {{island, 0}, {w, 0}},              {{0, islandBottom}, {0, bottom}}, {{-island, 0}, {-w, 0}}};
    const double x0 = (-w + -island) / 2.0;
    const VectorD spots[kSeatCount] = {{x0 - s.At(35.0), 0, s.At(110.0)}, {x0 + s.At(35.0), 0, s.At(110.0)},
                                       {x0 - s.At(35.0), 0, s.At(45.0)}, {x0 + s.At(35.0), 0, s.At(45.0)}};
    PlaceStartGrid(course, spots, HeadingOf(0, 1));
    course.itemAreas = {{0, (islandBottom + bottom) / 2, 25}};
    FinishSketch(course);
    return course;
}

// A box ring driven anticlockwise with sand on the inside of every corner and
// a chicane on each long side: the wall bulges in, the sand lies opposite.
CourseData SandApexCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int w = s(520), h = s(320), iw = s(300), ih = s(110), bulge = s(100), bulgeTo = s(220), patch = s(80);
    Outline outer{{-w, -h},          {-bulge, -h},      {-bulge, -bulgeTo}, {bulge, -bulgeTo}, {bulge, -h}, {w, -h},
                  {w, h},            {bulge, h},        {bulge, bulgeTo},   {-bulge, bulgeTo}, {-bulge, h}, {-w, h}};
    course.walls = {outer, BoxOutline(-iw, -ih, iw, ih, false)};
    course.gates = {{{iw, 0}, {w, 0}}, {{0, ih}, {0, bulgeTo}}, {{-iw, 0}, {-w, 0}}, {{0, -ih}, {0, -bulgeTo}}};
    const int chicane = s(60), sandDepth = s(40);
    course.slowZones = {SlowPatch(iw, ih, iw + patch, ih + patch),       SlowPatch(-iw - patch, ih, -iw, ih + patch),
                        SlowPatch(-iw - patch, -ih - patch, -iw, -ih),   SlowPatch(iw, -ih - patch, iw + patch, -ih),
                        SlowPatch(-chicane, ih, chicane, ih + sandDepth), SlowPatch(-chicane, -ih - sandDepth, chicane, -ih)};
    const double x0 = (iw + w) / 2.0;
    const VectorD spots[kSeatCount] = {{x0 - s.At(40.0), 0, s.At(-80.0)}, {x0 + s.At(40.0), 0, s.At(-80.0)},
                                       {x0 - s.At(40.0), 0, s.At(-150.0)}, {x0 + s.At(40.0), 0, s.At(-150.0)}};
    PlaceStartGrid(course, spots, HeadingOf(0, 1));
    course.itemAreas = {{0, (h + bulgeTo) / 2, 20}};
    FinishSketch(course);
    return course;
}

// Two long straights either side of a thin wall, joined by hairpins round its ends.
CourseData LongStraightCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int w = s(720), h = 150, tip = s(560), t = 12;
    course.walls = {BoxOutline(-w, -h, w, h, true), BoxOutline(-tip, -t, tip, t, false)};
    course.gates = {{{0, -t}, {0, -h}}, {{tip, 0}, {w, 0}}, {{0, t}, {0, h}}, {{-tip, 0}, {-w, 0}}};
    const VectorD spots[kSeatCount] = {{s.At(-400.0), 0, -50}, {s.At(-400.0), 0, -110}, {s.At(-460.0), 0, -50},
                                       {s.At(-460.0), 0, -110}};
    PlaceStartGrid(course, spots, 0.0);
    course.itemAreas = {{0, 80, 20}};
    FinishSketch(course);
    return course;
}

// An oval ring driven anticlockwise, its racers set down facing clockwise.
CourseData FacingAwayCourse(double size) {
    const Scale s{size};
    CourseData course;
    const double rx = s(420), rz = s(280), irx = s(260), irz = s(130);
    course.walls = {EllipseOutline(0, 0, rx, rz, true), EllipseOutline(0, 0, irx, irz, false)};
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * kPi * (k + 1) / 8;
        course.gates.push_back({{static_cast<int>(std::lround((irx - 10) * std::cos(a))),
                                 static_cast<int>(std::lround((irz - 10) * std::sin(a)))},
                                {static_cast<int>(std::lround((rx + 10) * std::cos(a))),
                                 static_cast<int>(std::lround((rz + 10) * std::sin(a)))}});
    }
    // On the right of the ring, below the last gate, facing down it.
    const double mid = (rx + irx) / 2;
    const VectorD spots[kSeatCount] = {{mid - 35, 0, s.At(-40.0)}, {mid + 35, 0, s.At(-40.0)}, {mid - 35, 0, s.At(-100.0)},
                                       {mid + 35, 0, s.At(-100.0)}};
    PlaceStartGrid(course, spots, HeadingOf(0, -1));
    course.itemAreas = {{0, static_cast<int>((rz + irz) / 2), 20}};
    FinishSketch(course);
    return course;
}

// A box ring whose lane is 90 wide: two racers side by side barely fit.
// The racers start in single file.
CourseData NarrowLaneCourse(double size) {
    const Scale s{size};
    CourseData course;
    const int lane = 90, w = s(400), h = s(260);
    course.walls = {BoxOutline(-w, -h, w, h, true), BoxOutline(-w + lane, -h + lane, w - lane, h - lane, false)};
    course.gates = {{{0, -h + lane}, {0, -h}}, {{w - lane, 0}, {w, 0}}, {{0, h - lane}, {0, h}},
                    {{-w + lane, 0}, {-w, 0}}};
    const double z = -h + lane / 2.0;
    const VectorD spots[kSeatCount] = {{s.At(-80.0), 0, z - 15}, {s.At(-140.0), 0, z + 15}, {s.At(-200.0), 0, z - 15},
                                       {s.At(-260.0), 0, z + 15}};
    PlaceStartGrid(course, spots, 0.0);
    course.itemAreas = {{0, h - lane / 2, 15}};
    FinishSketch(course);
    return course;
}
