// The best lap of each course, kept between runs: the first three courses'
// in BestLap.dat, one a line; every other course's in CourseRecords.dat, by
// its file's content.
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "race/best_lap_file.h"
#include "race/course_records_file.h"
#include "race/course.h"

int CCourse::RecordOf(int index) const {
    return HasCourse(index) ? courses[static_cast<std::size_t>(index)].bestLap : NoTime;
}

int CCourse::LoadBestLaps() {
    std::ifstream file(PlayerFilePath(kBestLapPath));
    if (!file) return ResetBestLaps();
    // Records the file does not supply keep what they held.
    int records[kBestLapFileCourses];
    for (int k = 0; k < kBestLapFileCourses; ++k) records[k] = RecordOf(k);
    ParseBestLaps(file, records);
    for (int k = 0; k < kBestLapFileCourses && HasCourse(k); ++k) courses[static_cast<std::size_t>(k)].bestLap = records[k];
    LoadCourseRecords();
    return 0;
}

void CCourse::LoadCourseRecords() {
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadDiskFile(PlayerFilePath(kCourseRecordsPath), kMaxCourseRecordsBytes);
    if (bytes) {
        // Records of courses not listed now are kept too, for when they come back.
        const CourseRecords read =
            ParseCourseRecords(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        for (const auto& [hash, lapMs] : read) keptRecords[hash] = lapMs;
    }
    for (int k = kBestLapFileCourses; k < CourseCount(); ++k) {
        CourseData& course = courses[static_cast<std::size_t>(k)];
        const auto kept = keptRecords.find(course.fileHash);
        if (kept != keptRecords.end()) course.bestLap = kept->second;
    }
}

int CCourse::SaveBestLaps() {
    std::string text;
    for (int k = 0; k < kBestLapFileCourses; ++k) text += std::to_string(RecordOf(k)) + "\n";
    // Through a temporary file, so a crash mid-write never leaves a cut-off record file.
    WriteFileAtomically(PlayerFilePath(kBestLapPath), text);

    bool anyRecord = !keptRecords.empty();
    for (int k = kBestLapFileCourses; k < CourseCount(); ++k) {
        const CourseData& course = courses[static_cast<std::size_t>(k)];
        if (course.bestLap <= 0 || course.bestLap >= NoTime || !course.problems.empty()) continue;
        int& kept = keptRecords.try_emplace(course.fileHash, course.bestLap).first->second;
        kept = course.bestLap;
        anyRecord = true;
    }
    if (anyRecord) WriteFileAtomically(PlayerFilePath(kCourseRecordsPath), FormatCourseRecords(keptRecords));
    return 0;
}

int CCourse::ResetBestLaps() {
    for (int k = 0; k < kBestLapFileCourses && HasCourse(k); ++k) courses[static_cast<std::size_t>(k)].bestLap = NoTime;
    return SaveBestLaps();
}
