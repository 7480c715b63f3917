#pragma once
// The courses the game offers: its own, in a fixed order, then the players'
// own courses found in their course folder.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

struct ShippedCourse {
    const char* file;     // the course file, under the media folder
    const char* name;     // shown on the course page, translated
    const char* picture;  // the course page's picture, under the media folder
};

// The game's own courses, in the course page's order. Stored files rely on
// the order: BestLap.dat holds the records of the first three, by position.
inline constexpr ShippedCourse kShippedCourses[] = {
    {"Data/Course/O-lane.scsd", "回転", "Data/Graphic/O-lane.png"},
    {"Data/Course/Fuji-Lane.scsd", "富士", "Data/Graphic/Fuji-lane.png"},
    {"Data/Course/hakoniwa.scsd", "箱庭", "Data/Graphic/hakoniwa.png"},
    {"Data/Course/ennichi.scsd", "縁日", "Data/Graphic/ennichi.png"},
    {"Data/Course/kaigan.scsd", "海岸", "Data/Graphic/kaigan.png"},
    {"Data/Course/chikurin.scsd", "竹林", "Data/Graphic/chikurin.png"},
};
inline constexpr int kShippedCourseCount = static_cast<int>(std::size(kShippedCourses));
// The courses whose records BestLap.dat keeps, one a line; every other
// course's record is kept by its file's content.
inline constexpr int kBestLapFileCourses = 3;
// The number the race itself counts a course by (its fingerprint, the
// computer drivers' seeds): the place of the first three courses, one number
// for every other, whose place in the list differs from one machine or run to
// the next; those are named by their file's content instead.
inline constexpr int RaceCourseNumber(int courseIndex) {
    return courseIndex < kBestLapFileCourses ? courseIndex : kBestLapFileCourses;
}
// A course's number fits one byte in replays, ghosts and network messages.
inline constexpr int kMaxCourses = 250;

// The files of the game's own courses, in order.
inline std::vector<std::string> ShippedCourseFiles() {
    std::vector<std::string> files;
    for (const ShippedCourse& course : kShippedCourses) files.emplace_back(course.file);
    return files;
}
