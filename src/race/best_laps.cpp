// The best lap of each course, kept in a small text file between runs.
#include <fstream>
#include <string>

#include "platform/files.h"
#include "race/course.h"

int CCourse::LoadBestLaps() {
    std::ifstream file(kBestLapPath);
    if (!file) return ResetBestLaps();
    // Reading stops at the first value that is not a whole number; the records
    // not read keep what they held.
    for (CourseData& course : courses) {
        int value = 0;
        if (!(file >> value)) break;
        course.bestLap = value;
    }
    return 0;
}

int CCourse::SaveBestLaps() {
    std::string text;
    for (const CourseData& course : courses) text += std::to_string(course.bestLap) + "\n";
    // Through a temporary file, so a crash mid-write never leaves a cut-off record file.
    WriteFileAtomically(kBestLapPath, text);
    return 0;
}

int CCourse::ResetBestLaps() {
    for (CourseData& course : courses) course.bestLap = NoTime;
    return SaveBestLaps();
}
