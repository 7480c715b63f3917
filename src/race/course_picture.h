#pragma once
// A picture of a course drawn from the course itself, for a player's course
// that brings no picture of its own: the ground, the track inside its walls,
// the curbs, slow ground, the finish line across the last gate and the start
// grid, in the colours of the game's own courses.
#include <cstdint>
#include <string>
#include <vector>

#include "course/course_data.h"

struct DrawnCourse {
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    std::vector<std::uint8_t> background;  // RGBA, what the race is driven on (one world unit a pixel)
    std::vector<std::uint8_t> picture;     // RGBA, the course page's framed picture
};

// Draws both pictures of a course that can be raced.
DrawnCourse DrawCourse(const CourseData& course);

// Where the drawn pictures of a course file are kept among the player's files
// (by its content hash, so an edited file is drawn anew).
std::string DrawnBackgroundPath(std::uint64_t courseHash);
std::string DrawnPicturePath(std::uint64_t courseHash);

// The background and picture image handles of a course, from the kept files
// when both load, else drawn now and kept. Both -1 when nothing can be shown.
struct CoursePictureHandles {
    int background = -1;
    int picture = -1;
    bool drawnNow = false;
};
CoursePictureHandles DrawnCoursePictures(const CourseData& course);
