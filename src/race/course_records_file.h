#pragma once
// The records of every course past the first three, kept by the content hash
// of the course file (Data/Course/CourseRecords.dat): renaming a course file
// keeps its record, editing it starts afresh.
//
// Text, one record a line after a first line naming the format:
//     zarnetto course records 1
//     <course file hash, 16 hex digits> <best lap in ms> <check, 8 hex digits>
// Each line carries its own check, so a damaged line loses that record alone;
// a file of another format, or none, is no records at all.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

inline constexpr const char* kCourseRecordsPath = "Data/Course/CourseRecords.dat";
// More records than any player keeps; a file is read only this far.
inline constexpr std::size_t kMostCourseRecords = 10000;
inline constexpr std::size_t kMaxCourseRecordsBytes = 1024 * 1024;

using CourseRecords = std::map<std::uint64_t, int>;  // course file hash -> best lap, ms

CourseRecords ParseCourseRecords(std::string_view text);
std::string FormatCourseRecords(const CourseRecords& records);
