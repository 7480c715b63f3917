#pragma once
// Small courses the computer drivers have never seen, made in code: a plain
// ring, a paper clip with two hairpins round a thin wall, a figure of eight
// that crosses itself, and a dead-end straight driven there and back.
#include <string>

#include "course/course_data.h"

CourseData RingCourse();
CourseData HairpinCourse();
CourseData FigureOfEightCourse();
CourseData StraightCourse();

struct GeneratedCourse {
    std::string name;
    CourseData (*make)();
};
inline const GeneratedCourse kGeneratedCourses[] = {
    {"ring", RingCourse},
    {"hairpin", HairpinCourse},
    {"figure of eight", FigureOfEightCourse},
    {"straight", StraightCourse},
};
