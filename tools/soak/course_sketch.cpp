/*
 * Builds the parts of a course from plain numbers: corner lists for walls and slow ground, a
 * heading, and the fields set once the gates are in place.
 */
#include "course_sketch.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

std::vector<IntPoint2> BoxOutline(int x0, int z0, int x1, int z1, bool counterClockwise) {
    if (counterClockwise) return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    return {{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}};
}

std::vector<IntPoint2> EllipseOutline(double cx, double cz, double rx, double rz, bool counterClockwise,
                                      int corners) {
    std::vector<IntPoint2> outline;
    for (int i = 0; i < corners; ++i) {
        // With 24 corners each step is 15 degrees; the first corner is not repeated at the end.
        const double a = 2 * kPi * i / corners * (counterClockwise ? 1 : -1);
        outline.push_back({static_cast<int>(std::lround(cx + rx * std::cos(a))),
                           static_cast<int>(std::lround(cz + rz * std::sin(a)))});
    }
    return outline;
}

// Corners go in zigzag order, so the triangles 0-1-2 and 1-2-3 fill the box; going round the edge
// would leave part uncovered.
std::vector<IntPoint2> SlowPatch(int x0, int z0, int x1, int z1) { return {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}}; }

double HeadingOf(double dx, double dz) {
    // Headings grow clockwise, hence the negated z: (0, 1) gives -pi/2, returned as 3pi/2.
    const double h = std::atan2(-dz, dx);
    return h < 0 ? h + 2 * kPi : h;
}

void PlaceStartGrid(CourseData& course, const VectorD (&spots)[kSeatCount], double heading) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course.startPosition[seat] = spots[seat];
        course.startHeading[seat] = heading;
    }
}

void FinishSketch(CourseData& course) {
    course.gateCount = static_cast<int>(course.gates.size());
    course.bestLap = NoTime;
}
