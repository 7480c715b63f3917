#pragma once
// Checking a course file from the command line, by the rules the game loads
// courses by: no window, no sound, nothing written.
#include <string>

struct CourseCheck {
    bool sound = false;  // the course can be raced
    // One line per problem, "FILE:LINE: what", or one line saying it is sound.
    std::string report;
};

CourseCheck CheckCourseFile(const std::string& path);
