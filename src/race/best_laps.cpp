// The best lap of each course, kept in a small text file between runs.
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "race/best_lap_file.h"
#include "race/course.h"

int CCourse::LoadBestLaps() {
    std::ifstream file(PlayerFilePath(kBestLapPath));
    if (!file) return ResetBestLaps();
    // Records the file does not supply keep what they held.
    int records[kCourseCount];
    for (int k = 0; k < kCourseCount; ++k) records[k] = courses[k].bestLap;
    ParseBestLaps(file, records);
    for (int k = 0; k < kCourseCount; ++k) courses[k].bestLap = records[k];
    return 0;
}

int CCourse::SaveBestLaps() {
    std::string text;
    for (const CourseData& course : courses) text += std::to_string(course.bestLap) + "\n";
    // Through a temporary file, so a crash mid-write never leaves a cut-off record file.
    WriteFileAtomically(PlayerFilePath(kBestLapPath), text);
    return 0;
}

int CCourse::ResetBestLaps() {
    for (CourseData& course : courses) course.bestLap = NoTime;
    return SaveBestLaps();
}
