/*
 * Reads a course file, runs the course rules over its text and turns the problems found into a
 * verdict and a printable report.
 */
#include "app/course_check.h"

#include <optional>

#include "race/course_file_reader.h"
#include "race/course_rules.h"

CourseCheck CheckCourseFile(const std::string& path) {
    CourseCheck check;
    const std::optional<std::string> text = ReadCourseFileText(path);
    if (!text) {
        check.report = path + ": cannot be read\n";
        return check;
    }
    const std::vector<CourseProblem> problems = CheckCourse(ReadCourseText(*text));
    // A problem whose line is 0 or less gets no number: "FILE: what".
    for (const CourseProblem& problem : problems)
        check.report += path + (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": " + problem.what + "\n";
    check.sound = problems.empty();
    if (check.sound) check.report = path + ": a sound course\n";
    return check;
}
