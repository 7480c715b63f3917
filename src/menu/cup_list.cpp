/*
 * Matches a fixed list of cups against the courses at hand and offers those that can be raced in
 * full. Course files are turned into indices into course.courses, the form a Cup is built from.
 * The remaining functions supply the texts for cups, courses and points.
 */
#include "menu/cup_list.h"

#include <iterator>

#include "platform/text/catalogue.h"
#include "race/course.h"

namespace {
struct CupCourses {
    const char* name;
    const char* files[kCupRaceCount];
};

// Named like a sushi shop's sets, plum before bamboo.
constexpr CupCourses kCupList[] = {
    {"梅カップ", {"Data/Course/O-lane.scsd", "Data/Course/Fuji-Lane.scsd", "Data/Course/hakoniwa.scsd"}},
    {"竹カップ", {"Data/Course/ennichi.scsd", "Data/Course/kaigan.scsd", "Data/Course/chikurin.scsd"}},
};

// The course of that file, when it is there to be raced: a game's own course
// whose file is missing stays listed, but with nothing to drive round.
int CourseOfFile(const CCourse& course, const char* file) {
    for (int index = 0; index < course.CourseCount(); ++index) {
        const CourseData& listed = course.courses[static_cast<std::size_t>(index)];
        // The first shipped course with this file name settles the answer. It must be raceable and
        // have gates, otherwise the result is -1.
        if (listed.shipped && listed.file == file) return course.CanRace(index) && !listed.gates.empty() ? index : -1;
    }
    return -1;
}
}  // namespace

std::vector<CupChoice> OfferedCups(const CCourse& course) {
    std::vector<CupChoice> offered;
    for (int cup = 0; cup < static_cast<int>(std::size(kCupList)); ++cup) {
        // The number is the position in kCupList, not in the result: if the first cup is
        // incomplete, offered[0].cup is 1. CupName expects this number.
        CupChoice choice{cup, {}};
        bool complete = true;
        for (int race = 0; race < kCupRaceCount; ++race) {
            choice.courses[race] = CourseOfFile(course, kCupList[cup].files[race]);
            complete = complete && choice.courses[race] >= 0;
        }
        if (complete) offered.push_back(choice);
    }
    return offered;
}

std::string CupName(int cup) {
    if (cup < 0 || cup >= static_cast<int>(std::size(kCupList))) return {};
    return Tr(kCupList[cup].name);
}

std::string CourseName(const CCourse& course, int index) {
    if (!course.HasCourse(index)) return {};
    const CourseData& listed = course.courses[static_cast<std::size_t>(index)];
    // Only the names of shipped courses go through the catalogue; others are shown as they are
    // written.
    return listed.shipped ? Tr(listed.name) : listed.name;
}

std::string CupPointsText() {
    // The numbers come from kCupPoints, so the text follows the table: 10, 7, 5 and 3 fill {1} to
    // {4}.
    return Tr("ポイント　1位 {1}　2位 {2}　3位 {3}　4位 {4}",
              {std::to_string(kCupPoints[0]), std::to_string(kCupPoints[1]), std::to_string(kCupPoints[2]),
               std::to_string(kCupPoints[3])});
}
