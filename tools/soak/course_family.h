#pragma once
// Courses made in code of the kinds a course maker draws and the computer
// drivers find hard: a route crossing itself, a lane driven out and back on
// itself, hairpins round fingers of wall, sand at the apex of the bends, a
// long straight into a hairpin, a start facing away from the first gate and a
// lane barely wider than two racers. Each takes a size: 1.0 is about the size
// of the shipped courses, and other sizes give other courses of the same kind.
// Used by the computer racers' tests and the lap tool.
#include <string>

#include "course/course_data.h"

CourseData CrossingCourse(double size);
CourseData OutAndBackCourse(double size);
CourseData FingersCourse(double size);
CourseData SandApexCourse(double size);
CourseData LongStraightCourse(double size);
CourseData FacingAwayCourse(double size);
CourseData NarrowLaneCourse(double size);

struct CourseKind {
    const char* name;
    CourseData (*make)(double size);
};
inline constexpr CourseKind kCourseFamily[] = {
    {"crossing", CrossingCourse},         {"out-and-back", OutAndBackCourse},
    {"fingers", FingersCourse},           {"sand-apex", SandApexCourse},
    {"long-straight", LongStraightCourse}, {"facing-away", FacingAwayCourse},
    {"narrow-lane", NarrowLaneCourse},
};
