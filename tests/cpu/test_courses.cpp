#include "test_courses.h"

#include "course_sketch.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
using Outline = std::vector<IntPoint2>;

// A circle as a wall outline: counter-clockwise (x right, z up) keeps racers
// inside it, clockwise keeps them outside.
Outline Circle(double cx, double cz, double radius, bool counterClockwise) {
    return EllipseOutline(cx, cz, radius, radius, counterClockwise);
}
}  // namespace

// Centre radius 200, 120 wide, driven counter-clockwise; eight gates.
CourseData RingCourse() {
    CourseData course;
    course.walls = {Circle(0, 0, 260, true), Circle(0, 0, 140, false)};
    for (int k = 1; k <= 8; ++k) {
        const double a = 2 * kPi * k / 8;
        course.gates.push_back({{static_cast<int>(std::lround(130 * std::cos(a))), static_cast<int>(std::lround(130 * std::sin(a)))},
                                {static_cast<int>(std::lround(270 * std::cos(a))), static_cast<int>(std::lround(270 * std::sin(a)))}});
    }
    // On the right of the ring, just before the last gate, facing along it.
    const VectorD spots[kSeatCount] = {{160, 0, -58}, {216, 0, -79}, {130, 0, -109}, {176, 0, -148}};
    PlaceStartGrid(course, spots, HeadingOf(0.5, 0.87));
    course.itemAreas = {{0, 200, 30}, {0, -200, 30}};
    course.slowZones = {{{-260, -20}, {-200, -20}, {-260, 20}, {-200, 20}}};
    FinishSketch(course);
    return course;
}

// Two lanes 100 wide either side of a thin wall, joined by hairpins at both ends.
CourseData HairpinCourse() {
    CourseData course;
    course.walls = {BoxOutline(-350, -110, 350, 110, true), BoxOutline(-250, -10, 250, 10, false)};
    course.gates = {{{0, 10}, {0, 110}}, {{-260, 0}, {-350, 0}}, {{0, -10}, {0, -110}}, {{260, 0}, {350, 0}}};
    // On the upper lane, driving left.
    const VectorD spots[kSeatCount] = {{180, 0, 35}, {180, 0, 85}, {240, 0, 35}, {240, 0, 85}};
    PlaceStartGrid(course, spots, kPi);
    course.itemAreas = {{0, 60, 20}};
    FinishSketch(course);
    return course;
}

// Round the left island anticlockwise, through the middle, round the right
// island clockwise and back through the middle, crossing the first pass.
CourseData FigureOfEightCourse() {
    CourseData course;
    course.walls = {BoxOutline(-390, -280, 390, 280, true), Circle(-190, 0, 90, false), Circle(190, 0, 90, false)};
    course.gates = {{{-190, 90}, {-190, 280}}, {{-280, 0}, {-390, 0}}, {{-190, -90}, {-190, -280}},
                    {{190, 90}, {190, 280}},   {{280, 0}, {390, 0}},   {{190, -90}, {190, -280}}};
    // Below the middle, facing up and to the left.
    const VectorD spots[kSeatCount] = {{20, 0, -150}, {70, 0, -200}, {80, 0, -110}, {130, 0, -160}};
    PlaceStartGrid(course, spots, HeadingOf(-1, 1));
    course.itemAreas = {{0, 0, 30}};
    FinishSketch(course);
    return course;
}

// A lane closed at both ends: out to the far gate, turn, back past the first
// gate, turn again.
CourseData StraightCourse() {
    CourseData course;
    course.walls = {BoxOutline(-380, -60, 380, 60, true)};
    course.gates = {{{-100, -60}, {-100, 60}}, {{100, -60}, {100, 60}}, {{330, -60}, {330, 60}}};
    const VectorD spots[kSeatCount] = {{-280, 0, -28}, {-280, 0, 28}, {-340, 0, -28}, {-340, 0, 28}};
    PlaceStartGrid(course, spots, 0.0);
    course.itemAreas = {{0, 0, 20}};
    FinishSketch(course);
    return course;
}
