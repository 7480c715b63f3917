// Reading course files, whole and damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>

#include "course_fixture.h"
#include "platform/call_log.h"
#include "race/course_file_reader.h"

namespace {
// Checks two layers: ReadCourseText, which turns text into CourseFileContents, and LoadCourseFile,
// which fills one entry of the service's course list from a file. Sections come in a fixed order,
// background names, walls, gates, starts, item areas, slow zones, each closed by -1, and
// completeSections counts those closed. Reading stops at the first damage, so entries before it
// stay and later sections are empty. A damaged file still loads with 0, while a missing file or an
// index outside the list gives -1.
constexpr double kPi = std::numbers::pi;

// Reads in binary so line ends reach the parser unchanged. A fixture that cannot be opened gives
// an empty text, which looks the same as empty.scsd.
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
    // The sizes can be above zero for a section that is not counted as complete:
    // word_in_gates.scsd closes two sections and still keeps the one gate read before the bad
    // word.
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

// A fifth start is no damage: the extra one is dropped, four are kept and all six sections are
// read.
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
        // Test names may hold only letters, digits and underscores, so the name is cut at the dot:
        // "word_in_gates.scsd" becomes "word_in_gates".
        std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

TEST(CourseFileReader, NumbersOutOfRangeOrHalfNumbersStopReading) {
    // The first -1 closes the names, "1 5 5" is an outline of one point, and "2 1 1 99999999999"
    // breaks off because the number does not fit an int. The half-read outline is dropped, leaving
    // one wall and one complete section.
    const CourseFileContents c = ReadCourseText("-1 1 5 5 2 1 1 99999999999 0 -1");
    EXPECT_EQ(c.walls.size(), 1u);
    EXPECT_EQ(c.completeSections, 1);
    // "5x" is not read as 5 with something left over; the whole token is bad, so the outline never
    // gets its point.
    EXPECT_EQ(ReadCourseText("-1 1 5 5x -1").walls.size(), 0u);
}

// Numbers a course cannot use are damage like numbers that are none: reading
// stops there. Each file has one such number; the limits themselves are fine.
struct RangeCase {
    const char* name;
    const char* text;
    int completeSections;
    std::size_t walls, gates, starts, itemAreas, slowZones;
};

// GoogleTest finds this overload by the argument's type and prints the case by name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const RangeCase& r, std::ostream* out) { *out << r.name; }

class CourseNumberRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CourseNumberRange, StopsAtTheFirstNumberOutOfRange) {
    const RangeCase& r = GetParam();
    const CourseFileContents c = ReadCourseText(r.text);
    EXPECT_EQ(c.completeSections, r.completeSections);
    EXPECT_EQ(c.walls.size(), r.walls);
    EXPECT_EQ(c.gates.size(), r.gates);
    EXPECT_EQ(c.starts.size(), r.starts);
    EXPECT_EQ(c.itemAreas.size(), r.itemAreas);
    EXPECT_EQ(c.slowZones.size(), r.slowZones);
}

// The limits are inclusive: coordinates to 1000000 either way, headings to 720 either way, radii
// from 0 to 1000000. A start is a label, x, z and heading, so in far_off_start "0 5.2 -200 360" is
// kept and 1e300 in the next one stops reading. Item areas are kept one by one: in
// negative_item_radius the group promises two, and the first stays although the second is bad.
// Outlines are kept or dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Files, CourseNumberRange,
    ::testing::Values(
        RangeCase{"limits", "-1 2 1000000 -1000000 0 0 -1  0 -1000000 0 1000000 5 -1  0 -1000000 1000000 720 "
                  "1 0 0 -720 -1  1 1000000 -1000000 1000000 1 0 0 0 -1  3 0 0 1 0 -1000000 1000000 -1",
                  6, 1, 1, 2, 2, 1},
        RangeCase{"wall_beyond_reach", "-1 1 0 0 2 1000001 0 0 0 -1 -1 -1 -1 -1", 1, 1, 0, 0, 0, 0},
        RangeCase{"gate_beyond_reach", "-1 -1 0 0 0 5 5 1 0 -1000001 5 5 -1 -1 -1 -1", 2, 0, 1, 0, 0, 0},
        RangeCase{"far_off_start", "-1 -1 -1 0 5.2 -200 360 3 1e300 -245 0 -1 -1 -1", 3, 0, 0, 1, 0, 0},
        RangeCase{"start_beyond_reach", "-1 -1 -1 0 0 1000000.5 0 -1 -1 -1", 3, 0, 0, 0, 0, 0},
        RangeCase{"start_heading_of_many_turns", "-1 -1 -1 0 0 0 720.5 -1 -1 -1", 3, 0, 0, 0, 0, 0},
        RangeCase{"negative_item_radius", "-1 -1 -1 -1 2 0 0 5 0 0 -1 -1 -1", 4, 0, 0, 0, 1, 0},
        RangeCase{"item_radius_beyond_reach", "-1 -1 -1 -1 1 0 0 1000001 -1 -1", 4, 0, 0, 0, 0, 0},
        RangeCase{"item_area_beyond_reach", "-1 -1 -1 -1 1 0 2000000 5 -1 -1", 4, 0, 0, 0, 0, 0},
        RangeCase{"slow_zone_beyond_reach", "-1 -1 -1 -1 -1 3 0 0 1 0 0 1 3 0 0 -2147483648 0 0 1 -1", 5, 0, 0, 0,
                  0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A zig-zag of long lines puts every line over every other: the group that
// makes the shapes crowd the grids is damage; the groups before it stay.
std::string ZigZagGroup(int points, int width) {
    std::string text = std::to_string(points);
    // Points alternate between x 0 and the width, and z grows by one after every second point.
    // Four points with width 600 give "4 0 0 600 0 0 1 600 1".
    for (int i = 0; i < points; ++i) text += " " + std::to_string(i % 2 ? width : 0) + " " + std::to_string(i / 2);
    return text;
}

TEST(CourseFileReader, ShapesThatCrowdTheGridsAreDamage) {
    const std::string square = "4 -300 -300 300 -300 300 300 -300 300";
    const std::string zigZag = ZigZagGroup(20000, 600);
    // The square after the zig-zag is sound, yet it must not appear: reading ends at the crowding
    // group, so one wall is left and the gates stay empty.
    const CourseFileContents walls = ReadCourseText("a.png -1 " + square + " " + zigZag + " " + square +
                                                    " -1  0 1 2 3 4 -1  0 1 2 3 -1  1 7 8 9 -1  -1");
    EXPECT_EQ(walls.completeSections, 1);
    ASSERT_EQ(walls.walls.size(), 1u);
    EXPECT_EQ(walls.walls[0].size(), 4u);
    EXPECT_TRUE(walls.gates.empty());

    // Here the same zig-zag comes in the last section, so the five sections before it must be
    // complete and keep their entries.
    const std::string beforeSlowZones = "a.png -1 " + square + " -1  0 1 2 3 4 -1  0 1 2 3 -1  1 7 8 9 -1  ";
    const CourseFileContents slow = ReadCourseText(beforeSlowZones + square + " " + zigZag + " -1");
    EXPECT_EQ(slow.completeSections, 5);
    EXPECT_EQ(slow.walls.size(), 1u);
    EXPECT_EQ(slow.itemAreas.size(), 1u);
    ASSERT_EQ(slow.slowZones.size(), 1u);
    EXPECT_EQ(slow.slowZones[0].size(), 4u);

    // As many points along a winding track crowd nothing.
    std::string winding = "20000";
    // Each row has 200 points one apart, and rows lie 3 apart, so the 100 rows reach z 297. The
    // division is on ints and comes first: point 399 gives 399 / 200 * 3 = 3. Only the step back
    // to x 0 between rows makes a long line.
    for (int i = 0; i < 20000; ++i) winding += " " + std::to_string(i % 200) + " " + std::to_string(i / 200 * 3);
    EXPECT_EQ(ReadCourseText("-1 " + winding + " -1 -1 -1 -1 " + winding + " -1").completeSections, 6);
}

TEST(CourseFileReader, AnyNegativeCountAddsAnEmptyGroupAndReadingGoesOn) {
    // -1 is left out because it is the end mark. The last value is the lowest int, which has no
    // positive counterpart, so code that negates a count would overflow on it.
    for (const char* count : {"-2", "-100001", "-2147483648"}) {
        const std::string n = count;
        const CourseFileContents c = ReadCourseText("a.png -1  1 5 5 " + n + " -1  0 1 2 3 4 -1  0 1 2 3 -1  " + n +
                                                    " 1 7 8 9 -1  " + n + " 3 0 0 1 0 0 1 -1");
        EXPECT_EQ(c.completeSections, 6) << count;
        ASSERT_EQ(c.walls.size(), 2u) << count;
        EXPECT_TRUE(c.walls[1].empty());
        EXPECT_EQ(c.gates.size(), 1u);
        EXPECT_EQ(c.starts.size(), 1u);
        // Item areas are one flat list without groups, so the negative count leaves no trace
        // there, while in walls and slow zones it adds an empty outline.
        ASSERT_EQ(c.itemAreas.size(), 1u) << count;
        EXPECT_EQ(c.itemAreas[0].radius, 9);
        ASSERT_EQ(c.slowZones.size(), 2u) << count;
        EXPECT_TRUE(c.slowZones[0].empty());
        EXPECT_EQ(c.slowZones[1].size(), 3u);
    }
}

TEST(CourseFileReader, LargeGroupsAreReadWhole) {
    // The x values run up to 149999, well inside the coordinate limit, so only the size of the
    // group is put to the test.
    constexpr int kPoints = 150000;
    std::string text = "-1 " + std::to_string(kPoints);
    for (int i = 0; i < kPoints; ++i) text += " " + std::to_string(i) + " 0";
    const CourseFileContents c = ReadCourseText(text + " -1 -1 -1 -1 -1");
    EXPECT_EQ(c.completeSections, 6);
    ASSERT_EQ(c.walls.size(), 1u);
    ASSERT_EQ(c.walls[0].size(), std::size_t{kPoints});
    // The size alone would not show that the values are right; the last point's x proves that
    // reading kept in step to the end.
    EXPECT_EQ(c.walls[0].back().x, kPoints - 1);
}

TEST(CourseFileReader, BackgroundNamesMustStayInThePictureFolder) {
    // Both kinds of slash and a drive letter count as ways out of the folder, on whatever platform
    // the test runs.
    for (const char* unsafe : {"../x.png", "/etc/passwd", "\\x.png", "a/../../x.png", "..\\x.png", "C:x.png", ".."})
        EXPECT_FALSE(IsSafeBackgroundName(unsafe)) << unsafe;
    // Two dots are refused only as a whole path part, so names that merely contain them, such as
    // "bg..png", must pass.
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
    // Turning the file's heading into radians rounds, so headings are compared with a small
    // tolerance, while positions are compared exactly.
    EXPECT_DOUBLE_EQ(data.startHeading[0], kPi / 2);
    EXPECT_DOUBLE_EQ(data.startHeading[3], 3 * kPi / 2);
    EXPECT_EQ(data.itemAreas.size(), 3u);
}

TEST_F(CourseLoadTest, MissingFileFailsAndKeepsTheCourse) {
    // A good course is loaded first, so that the gate count below can show the failed load left it
    // alone.
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("full.scsd")), 0);
    EXPECT_EQ(course->LoadCourseFile(0, FixtureFile("missing.scsd")), -1);
    EXPECT_EQ(course->courses[0].gateCount, 2);
    EXPECT_EQ(course->LoadCourseFile(course->CourseCount(), FixtureFile("full.scsd")), -1) << "past the list";
    EXPECT_EQ(course->LoadCourseFile(-1, FixtureFile("full.scsd")), -1);
}

TEST_F(CourseLoadTest, FileStoppingAfterGatesKeepsEarlierStartsAndEmptiesTheRest) {
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("full.scsd")), 0);
    // Loading over a filled course treats the sections differently. Gates are replaced, going from
    // 2 to 1, and item areas and slow zones are emptied, but a start the new file does not give
    // keeps its old value, here -60 from full.scsd.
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
    // This goes into another course than the load above, because starts missing from a file keep
    // what the entry held and the zeros expected below would not be there.
    ASSERT_EQ(course->LoadCourseFile(1, FixtureFile("bad_start_number.scsd")), 0);
    EXPECT_EQ(course->courses[1].startPosition[0].z, 20.0);
    EXPECT_EQ(course->courses[1].startPosition[1].x, 0.0);
    EXPECT_EQ(course->courses[1].startHeading[1], 0.0);
}

TEST_F(CourseLoadTest, AZigZagOfLongWallsLoadsAsADamagedCourse) {
    // 80 KB: this took seconds and more than a gigabyte to load, and a
    // longer one overflowed the wall grid's lists.
    const auto path = sandbox.Path("zigzag.scsd");
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the load opens the file.
    std::ofstream(path) << "a.png -1 " << ZigZagGroup(20000, 600) << " -1  0 1 2 3 4 -1  0 1 2 3 -1  -1  -1";
    ASSERT_EQ(course->LoadCourseFile(0, path.string()), 0);
    const CourseData& data = course->courses[0];
    EXPECT_TRUE(data.walls.empty());
    EXPECT_TRUE(data.walls.Segments().empty());
    // The file does hold a gate, but it comes after the damaged wall group and is never reached.
    EXPECT_EQ(data.gateCount, 0);
}

TEST_F(CourseLoadTest, UnsafeBackgroundNamesAreNeverOpened) {
    // Empties the log so that the loop below counts only the picture loads made by this course
    // file.
    ClearCallLog();
    ASSERT_EQ(course->LoadCourseFile(0, FixtureFile("unsafe_backgrounds.scsd")), 0);
    const CourseData& data = course->courses[0];
    // Refused names still take up a slot, so the sixth name keeps index 5.
    ASSERT_EQ(data.backgroundCount, 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data.backgrounds[i], -1) << i;
    EXPECT_NE(data.backgrounds[5], -1);  // the plain name loads from Data/Graphic
    int loads = 0;
    for (const LoggedCall& call : CurrentFrameCalls())
        if (call.name == "LoadImageFile") {
            ++loads;
            EXPECT_EQ(call.text, "Data/Graphic/tuna.png");
        }
    // The -1 slots alone could also mean a picture that was tried and not found; a single logged
    // load shows the refused names never got as far as being opened.
    EXPECT_EQ(loads, 1);
}
}  // namespace
