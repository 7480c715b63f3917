// Reading course files, whole and damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>

#include "course_fixture.h"
#include "platform/call_log.h"
#include "race/course_file_reader.h"

namespace {
constexpr double kPi = std::numbers::pi;

std::string FixtureText(const std::string& name) {
    std::ifstream file(FixturePath("course/" + name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string FixtureFile(const std::string& name) { return FixturePath("course/" + name).string(); }

TEST(CourseFileReader, ReadsAllSixSections) {
    const CourseFileContents c = ReadCourseText(FixtureText("full.scsd"));
    EXPECT_EQ(c.completeSections, 6);
    // Only the exact token "-1" ends the list: "-1x" is a file name.
    EXPECT_EQ(c.backgroundNames, (std::vector<std::string>{"bg_a.png", "-1x"}));
    ASSERT_EQ(c.walls.size(), 3u);  // the empty groups (0 and -2) are outlines too
    EXPECT_EQ(c.walls[0].size(), 3u);
    EXPECT_EQ(c.walls[0][2].x, 100);
    EXPECT_EQ(c.walls[0][2].z, 100);
    EXPECT_TRUE(c.walls[1].empty());
    EXPECT_TRUE(c.walls[2].empty());
    // Labels neither end nor order the gates.
    ASSERT_EQ(c.gates.size(), 2u);
    EXPECT_EQ(c.gates[0].a.x, 10);
    EXPECT_EQ(c.gates[1].a.x, 50);
    EXPECT_EQ(c.gates[1].b.z, 20);
    ASSERT_EQ(c.starts.size(), 4u);
    EXPECT_EQ(c.starts[0].x, -100.5);
    EXPECT_EQ(c.starts[1].z, 20.25);
    ASSERT_EQ(c.itemAreas.size(), 3u);  // the grouping carries no meaning
    EXPECT_EQ(c.itemAreas[2].x, -50);
    EXPECT_EQ(c.itemAreas[2].radius, 12);
    ASSERT_EQ(c.slowZones.size(), 2u);
    EXPECT_EQ(c.slowZones[0].size(), 4u);
    EXPECT_EQ(c.slowZones[1].size(), 2u);
}

// Damaged files keep every complete entry before the damage and nothing after it.
struct DamageCase {
    const char* fixture;
    int completeSections;
    std::size_t backgrounds, walls, gates, starts, itemAreas, slowZones;
};

class DamagedCourseFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCourseFile, KeepsWhatWasReadAndLeavesTheRestEmpty) {
    const DamageCase& d = GetParam();
    const CourseFileContents c = ReadCourseText(FixtureText(d.fixture));
    EXPECT_EQ(c.completeSections, d.completeSections);
    EXPECT_EQ(c.backgroundNames.size(), d.backgrounds);
    EXPECT_EQ(c.walls.size(), d.walls);
    EXPECT_EQ(c.gates.size(), d.gates);
    EXPECT_EQ(c.starts.size(), d.starts);
    EXPECT_EQ(c.itemAreas.size(), d.itemAreas);
    EXPECT_EQ(c.slowZones.size(), d.slowZones);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedCourseFile,
    ::testing::Values(DamageCase{"empty.scsd", 0, 0, 0, 0, 0, 0, 0},
                      DamageCase{"no_end_mark.scsd", 0, 2, 0, 0, 0, 0, 0},
                      DamageCase{"truncated_walls.scsd", 1, 1, 1, 0, 0, 0, 0},  // half an outline is dropped
                      DamageCase{"word_in_gates.scsd", 2, 0, 0, 1, 0, 0, 0},
                      DamageCase{"stops_after_gates.scsd", 3, 1, 1, 1, 0, 0, 0},
                      DamageCase{"absurd_count.scsd", 1, 0, 1, 0, 0, 0, 0},
                      DamageCase{"huge_negative_count.scsd", 3, 0, 2, 1, 0, 0, 0},  // an empty outline
                      DamageCase{"bad_start_number.scsd", 3, 0, 0, 0, 1, 0, 0},
                      DamageCase{"five_starts.scsd", 6, 0, 0, 0, 4, 0, 0}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

TEST(CourseFileReader, NumbersOutOfRangeOrHalfNumbersStopReading) {
    const CourseFileContents c = ReadCourseText("-1 1 5 5 2 1 1 99999999999 0 -1");
    EXPECT_EQ(c.walls.size(), 1u);
    EXPECT_EQ(c.completeSections, 1);
    EXPECT_EQ(ReadCourseText("-1 1 5 5x -1").walls.size(), 0u);
}

TEST(CourseFileReader, AnyNegativeCountAddsAnEmptyGroupAndReadingGoesOn) {
    for (const char* count : {"-2", "-100001", "-2147483648"}) {
        const std::string n = count;
        const CourseFileContents c = ReadCourseText("a.png -1  1 5 5 " + n + " -1  0 1 2 3 4 -1  0 1 2 3 -1  " + n +
                                                    " 1 7 8 9 -1  " + n + " 3 0 0 1 0 0 1 -1");
        EXPECT_EQ(c.completeSections, 6) << count;
        ASSERT_EQ(c.walls.size(), 2u) << count;
        EXPECT_TRUE(c.walls[1].empty());
        EXPECT_EQ(c.gates.size(), 1u);
        EXPECT_EQ(c.starts.size(), 1u);
        ASSERT_EQ(c.itemAreas.size(), 1u) << count;
        EXPECT_EQ(c.itemAreas[0].radius, 9);
        ASSERT_EQ(c.slowZones.size(), 2u) << count;
        EXPECT_TRUE(c.slowZones[0].empty());
        EXPECT_EQ(c.slowZones[1].size(), 3u);
    }
}

TEST(CourseFileReader, LargeGroupsAreReadWhole) {
    constexpr int kPoints = 150000;
    std::string text = "-1 " + std::to_string(kPoints);
    for (int i = 0; i < kPoints; ++i) text += " " + std::to_string(i) + " 0";
    const CourseFileContents c = ReadCourseText(text + " -1 -1 -1 -1 -1");
    EXPECT_EQ(c.completeSections, 6);
    ASSERT_EQ(c.walls.size(), 1u);
    ASSERT_EQ(c.walls[0].size(), std::size_t{kPoints});
    EXPECT_EQ(c.walls[0].back().x, kPoints - 1);
}

TEST(CourseFileReader, BackgroundNamesMustStayInThePictureFolder) {
    for (const char* unsafe : {"../x.png", "/etc/passwd", "\\x.png", "a/../../x.png", "..\\x.png", "C:x.png", ".."})
        EXPECT_FALSE(IsSafeBackgroundName(unsafe)) << unsafe;
    for (const char* safe : {"bg.png", "sub/bg.png", "..bg.png", "bg..png", "-1x"})
        EXPECT_TRUE(IsSafeBackgroundName(safe)) << safe;
}

using CourseLoadTest = CourseServiceTest;

TEST_F(CourseLoadTest, FillsTheCourseWithRadiansAndFlatStarts) {
    ASSERT_EQ(course->LoadCourseFile(1, FixtureFile("full.scsd")), 0);
    const CourseData& data = course->courses[1];
    EXPECT_EQ(data.backgroundCount, 2u);
    EXPECT_EQ(data.backgrounds[0], -1);  // no such picture: the slot stays empty
    EXPECT_EQ(data.gateCount, 2);
    EXPECT_EQ(data.startPosition[0].x, -100.5);
    EXPECT_EQ(data.startPosition[0].y, 0.0);
    EXPECT_EQ(data.startPosition[0].z, 20.0);
    EXPECT_DOUBLE_EQ(data.startHeading[0], kPi / 2);
    EXPECT_DOUBLE_EQ(data.startHeading[3], 3 * kPi / 2);
    EXPECT_EQ(data.itemAreas.size(), 3u);
}

TEST_F(CourseLoadTest, MissingFileFailsAndKeepsTheCourse) {
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("full.scsd")), 0);
    EXPECT_EQ(course->LoadCourseFile(0, FixtureFile("missing.scsd")), -1);
    EXPECT_EQ(course->courses[0].gateCount, 2);
    EXPECT_EQ(course->LoadCourseFile(3, FixtureFile("full.scsd")), -1);
    EXPECT_EQ(course->LoadCourseFile(-1, FixtureFile("full.scsd")), -1);
}

TEST_F(CourseLoadTest, FileStoppingAfterGatesKeepsEarlierStartsAndEmptiesTheRest) {
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("full.scsd")), 0);
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("stops_after_gates.scsd")), 0);
    const CourseData& data = course->courses[0];
    EXPECT_EQ(data.gateCount, 1);
    EXPECT_EQ(data.startPosition[1].x, -60.0);
    EXPECT_TRUE(data.itemAreas.empty());
    EXPECT_TRUE(data.slowZones.empty());
}

TEST_F(CourseLoadTest, ExtraStartsAreIgnoredAndMissingOnesStayAtTheOrigin) {
    ASSERT_EQ(course->LoadCourseFile(2, FixtureFile("five_starts.scsd")), 0);
    EXPECT_EQ(course->courses[2].startPosition[3].x, 4.0);
    EXPECT_EQ(course->courses[2].startHeading[3], 0.0);
    ASSERT_EQ(course->LoadCourseFile(1, FixtureFile("bad_start_number.scsd")), 0);
    EXPECT_EQ(course->courses[1].startPosition[0].z, 20.0);
    EXPECT_EQ(course->courses[1].startPosition[1].x, 0.0);
    EXPECT_EQ(course->courses[1].startHeading[1], 0.0);
}

TEST_F(CourseLoadTest, UnsafeBackgroundNamesAreNeverOpened) {
    ClearCallLog();
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("unsafe_backgrounds.scsd")), 0);
    const CourseData& data = course->courses[0];
    ASSERT_EQ(data.backgroundCount, 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data.backgrounds[i], -1) << i;
    EXPECT_NE(data.backgrounds[5], -1);  // the plain name loads from Data/Graphic
    int loads = 0;
    for (const LoggedCall& call : CurrentFrameCalls())
        if (call.name == "LoadImageFile") {
            ++loads;
            EXPECT_EQ(call.text, "Data/Graphic/tuna.png");
        }
    EXPECT_EQ(loads, 1);
}
}  // namespace
