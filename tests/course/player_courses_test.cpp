// Players' own courses: found in their folder and listed after the game's
// own, drawn when they bring no picture, their records kept by the course
// file's content.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "course/course_text.h"
#include "platform/call_log.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "race/course_picture.h"
#include "race/course_records_file.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
// Follows players' course files from their folder through listing, records and drawn pictures,
// across restarts of a headless game. Tests write files into the sandbox first and start the game
// afterwards, because the folder is read at start-up; changes are made while the game is stopped.
// Records and kept pictures are both looked up by the hash of the file's content, so a rename
// keeps them and an edit starts afresh. The records format, the naming of files and the drawing
// are also tested directly.
constexpr const char* kUserFolder = "Data/Course/User/";

class PlayerCoursesTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, so that files can be put in place first. The
    // service is fetched again on every start; pointers into its courses from before a restart
    // must not be kept. A failed ASSERT leaves only this helper, not the calling test.
    void StartGame() {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
    }
    void RestartGame() {
        game.Stop();
        StartGame();
    }
    // The listed course of that name, or -1.
    int Find(const std::string& name) const {
        // The search starts after the shipped courses, so one of those with the same name is not
        // taken for the player's.
        for (int k = kShippedCourseCount; k < course->CourseCount(); ++k)
            if (course->courses[static_cast<std::size_t>(k)].name == name) return k;
        return -1;
    }
    // A lap of a player on that course, weighed as a finished race's laps are.
    void DriveLap(int index, int lapMs) {
        // Must come before SelectCourse, which sizes the lap tables by the lap count in force at
        // that moment.
        course->race.lapCount = 1;
        ASSERT_EQ(course->SelectCourse(index), 0);
        ASSERT_EQ(course->SetRacer(Tuna, 0), 0);
        course->race.seatDriver[0] = SeatDriver::Player;
        course->race.lapTimes[0] = {lapMs};
        course->KeepRecords(1u);
    }
    // Called straight after a start, before any frame is run, this counts the calls start-up made.
    int Count(const char* call) const {
        int count = 0;
        for (const LoggedCall& logged : CurrentFrameCalls()) count += logged.name == call;
        return count;
    }

    // Declared before the game so that it is built first and destroyed last: the folder outlives
    // the game that uses it.
    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
};

TEST_F(PlayerCoursesTest, ARecordFollowsTheFilesContentThroughARenameAndNotThroughAnEdit) {
    sandbox.WriteFile(std::string(kUserFolder) + "ring.scsd", CourseText().Text());
    StartGame();
    const int ring = Find("ring");
    ASSERT_GE(ring, kShippedCourseCount);
    EXPECT_EQ(course->courses[static_cast<std::size_t>(ring)].bestLap, NoTime);
    DriveLap(ring, 41234);
    EXPECT_EQ(course->courses[static_cast<std::size_t>(ring)].bestLap, 41234);
    // The player's lap of 41234 must not show up here: it goes to the separate records file, keyed
    // by hash.
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "5999999\n5999999\n5999999\n") << "the first three courses' file keeps its form";
    EXPECT_EQ(ParseCourseRecords(sandbox.ReadFile(kCourseRecordsPath)).at(course->courses[static_cast<std::size_t>(ring)].fileHash), 41234);

    // Renamed (to a name of any script): the same course, the same record.
    game.Stop();
    fs::rename(sandbox.Path(std::string(kUserFolder) + "ring.scsd"), sandbox.Path(std::string(kUserFolder) + "渦巻き.scsd"));
    StartGame();
    const int renamed = Find("渦巻き");
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(course->courses[static_cast<std::size_t>(renamed)].bestLap, 41234);

    // Edited: another course, with no record yet; the old record stays on file.
    game.Stop();
    CourseText edited;
    // Moves the first start spot by 5 units. The course stays sound, but its bytes and so its hash
    // differ, which is all it takes to lose the record.
    edited.starts[0] = "-40 -120 0";
    sandbox.WriteFile(std::string(kUserFolder) + "渦巻き.scsd", edited.Text());
    StartGame();
    const int changed = Find("渦巻き");
    ASSERT_GE(changed, 0);
    EXPECT_EQ(course->courses[static_cast<std::size_t>(changed)].bestLap, NoTime);
    EXPECT_EQ(ParseCourseRecords(sandbox.ReadFile(kCourseRecordsPath)).size(), 1u);
    DriveLap(changed, 39000);
    EXPECT_EQ(ParseCourseRecords(sandbox.ReadFile(kCourseRecordsPath)).size(), 2u);
}

// Each line of the records file stands alone: damage loses the lines it hits.
TEST(CourseRecordsFile, DamageLosesOnlyTheLinesItHits) {
    const std::string whole = FormatCourseRecords({{0x0123456789abcdefull, 41234}, {0xfedcba9876543210ull, 52000}});
    // The first line break ends the heading and the second ends the first record, so this is where
    // the second record begins.
    const std::size_t secondLine = whole.find('\n', whole.find('\n') + 1) + 1;
    // Damage within a record costs that record alone, while a heading of another format or none at
    // all yields an empty result, even if the record lines after it are intact.
    const struct {
        const char* what;
        std::string text;
        CourseRecords expected;
    } cases[] = {
        {"whole", whole, {{0x0123456789abcdefull, 41234}, {0xfedcba9876543210ull, 52000}}},
        {"written on another system", [&] {
             std::string text;
             for (char c : whole) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }(),
         {{0x0123456789abcdefull, 41234}, {0xfedcba9876543210ull, 52000}}},
        {"a lap changed by hand", [&] {
             std::string text = whole;
             // The new lap is a well-formed number of the same length, so the line must be refused
             // for more than its shape.
             text.replace(text.find("41234"), 5, "11234");
             return text;
         }(),
         {{0xfedcba9876543210ull, 52000}}},
        {"cut short in the last line", whole.substr(0, whole.size() - 4), {{0x0123456789abcdefull, 41234}}},
        {"a line of noise between", whole.substr(0, secondLine) + "\x01\xff garbage\n" + whole.substr(secondLine),
         {{0x0123456789abcdefull, 41234}, {0xfedcba9876543210ull, 52000}}},
        {"another format", "zarnetto course records 2\n" + whole.substr(whole.find('\n') + 1), {}},
        {"empty", "", {}},
        {"not text", std::string("\0\0\xff\xfe", 4), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCourseRecords(c.text), c.expected) << c.what;
}

TEST_F(PlayerCoursesTest, ADamagedRecordsFileTouchesNothingElse) {
    sandbox.WriteFile(std::string(kUserFolder) + "ring.scsd", CourseText().Text());
    sandbox.WriteFile(kBestLapPath, "41000\n52000\n63000\n");
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 26 characters of valid heading with its line break, then 9 of noise.
    sandbox.WriteFile(kCourseRecordsPath, std::string("zarnetto course records 1\n\xff\x00 broken", 35));
    StartGame();
    EXPECT_EQ(course->courses[0].bestLap, 41000);
    EXPECT_EQ(course->courses[2].bestLap, 63000);
    const int ring = Find("ring");
    ASSERT_GE(ring, 0);
    EXPECT_EQ(course->courses[static_cast<std::size_t>(ring)].bestLap, NoTime);
    DriveLap(ring, 45000);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "41000\n52000\n63000\n");
    // The only record is the lap just driven; nothing of the noise is carried over.
    EXPECT_EQ(ParseCourseRecords(sandbox.ReadFile(kCourseRecordsPath)).size(), 1u) << "written whole again";
}

// Whatever the folder holds, the game's own courses come first and every
// course file after them in name order; files that cannot be raced are
// listed with what is wrong, and nothing else is listed.
TEST_F(PlayerCoursesTest, TheFolderIsListedInNameOrderWithWhatKeepsACourseFromBeingRaced) {
    CourseText offTrack;
    // Both ends lie on the track, which here runs from z 80 to z 200: 20 from the island and 60
    // from the outer wall.
    offTrack.gates[1] = "0 100 0 140";
    sandbox.WriteFile(std::string(kUserFolder) + "b-gate.scsd", offTrack.Text());
    sandbox.WriteFile(std::string(kUserFolder) + "a-ring.scsd", CourseText().Text());
    sandbox.WriteFile(std::string(kUserFolder) + "c-noise.scsd", "\xff\xfe -1\n4 0 0 junk\n");
    sandbox.WriteFile(std::string(kUserFolder) + "d-empty.scsd", "");
    sandbox.WriteFile(std::string(kUserFolder) + "e-\xff\xfe" "寿司.scsd", CourseText().Text());
    sandbox.WriteFile(std::string(kUserFolder) + "notes.txt", "not a course");
    // This name has nothing before the ending. Together with the text file and the folder named
    // like a course it must stay off the list, leaving five entries.
    sandbox.WriteFile(std::string(kUserFolder) + ".scsd", CourseText().Text());
    fs::create_directories(sandbox.Path(std::string(kUserFolder) + "folder.scsd"));
    StartGame();

    const struct {
        const char* name;
        bool raceable;
        CourseProblemKind kind;
    } expected[] = {
        {"a-ring", true, {}},
        {"b-gate", false, CourseProblemKind::Gate},
        {"c-noise", false, CourseProblemKind::Damaged},
        {"d-empty", false, CourseProblemKind::StartSpots},
        {"e-??寿司", true, {}},
    };
    // Stops the test on a wrong count, since the loop below indexes the list by position.
    ASSERT_EQ(course->CourseCount(), kShippedCourseCount + static_cast<int>(std::size(expected)));
    for (int k = 0; k < kShippedCourseCount; ++k) EXPECT_TRUE(course->courses[static_cast<std::size_t>(k)].shipped);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const int index = kShippedCourseCount + static_cast<int>(i);
        const CourseData& listed = course->courses[static_cast<std::size_t>(index)];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(listed.name, expected[i].name);
        EXPECT_FALSE(listed.shipped);
        EXPECT_EQ(course->CanRace(index), expected[i].raceable);
        if (!expected[i].raceable) {
            ASSERT_FALSE(listed.problems.empty());
            EXPECT_EQ(listed.problems.front().kind, expected[i].kind) << listed.problems.front().what;
            // The walls written in b-gate are sound in themselves, yet a course refused for its
            // gate keeps none of them.
            EXPECT_TRUE(listed.walls.empty()) << "nothing of it is raced on";
        }
    }
}

TEST(PlayerCourseNames, AreWholePrintableCharactersOfTheFileName) {
    // Only the last ending is removed. Each byte that is not part of a valid character becomes one
    // question mark, so a character cut after two bytes gives two. The long name keeps 20
    // characters and gains an ellipsis. One expected name is split into two literals because two
    // question marks and a hyphen in a row form a trigraph.
    const struct {
        std::string file, name;
    } cases[] = {
        {"ring.scsd", "ring"},
        {"渦巻き.scsd", "渦巻き"},
        {"tab\there.scsd", "tab?here"},
        {"cut\xe6\xb8.scsd", "cut??"},
        {"\xc0\xaf-overlong.scsd", "?" "?-overlong"},
        {"a-very-long-name-of-a-course.scsd", "a-very-long-name-of-…"},
        {"ring.scsd.scsd", "ring.scsd"},
    };
    for (const auto& c : cases) EXPECT_EQ(CourseNameOfFile(c.file), c.name) << c.file;
}

// A course without a picture of its own gets one drawn from its shapes,
// kept among the player's files and used again while the file is the same.
TEST_F(PlayerCoursesTest, APictureIsDrawnOnceAndKeptUntilTheCourseChanges) {
    sandbox.WriteFile(std::string(kUserFolder) + "ring.scsd", CourseText().Text());
    StartGame();
    int ring = Find("ring");
    ASSERT_GE(ring, 0);
    const CourseData* listed = &course->courses[static_cast<std::size_t>(ring)];
    EXPECT_NE(listed->picture, -1);
    ASSERT_EQ(listed->backgroundCount, 1u);
    EXPECT_NE(listed->backgrounds[0], -1);
    EXPECT_EQ(Count("CreateImageFromPixels"), 2) << "the race's ground and the course page's picture";
    // Copied by value, since listed points into a list that the restart below replaces.
    const std::uint64_t firstHash = listed->fileHash;
    ASSERT_TRUE(fs::exists(DrawnBackgroundPath(firstHash)));
    ASSERT_TRUE(fs::exists(DrawnPicturePath(firstHash)));

    RestartGame();
    ring = Find("ring");
    ASSERT_GE(ring, 0);
    EXPECT_NE(course->courses[static_cast<std::size_t>(ring)].picture, -1);
    EXPECT_EQ(Count("CreateImageFromPixels"), 0) << "the kept pictures are used";

    // A kept picture that is damaged is drawn again.
    game.Stop();
    // Only one of the two kept files is damaged, yet both images are expected to be made again.
    sandbox.WriteFile(DrawnPicturePath(firstHash), "not a picture");
    StartGame();
    EXPECT_EQ(Count("CreateImageFromPixels"), 2);

    // An edited course is drawn anew.
    game.Stop();
    CourseText edited;
    edited.starts[3] = "-200 -160 0";
    sandbox.WriteFile(std::string(kUserFolder) + "ring.scsd", edited.Text());
    StartGame();
    ring = Find("ring");
    ASSERT_GE(ring, 0);
    EXPECT_NE(course->courses[static_cast<std::size_t>(ring)].fileHash, firstHash);
    EXPECT_EQ(Count("CreateImageFromPixels"), 2);
}

// The drawing shows the track inside the walls, the island and the ground
// outside them, and the finish line across the last gate.
TEST_F(PlayerCoursesTest, TheDrawingShowsTrackGroundAndFinishLine) {
    sandbox.WriteFile(std::string(kUserFolder) + "ring.scsd", CourseText().Text());
    StartGame();
    const int ring = Find("ring");
    ASSERT_GE(ring, 0);
    const DrawnCourse drawn = DrawCourse(course->courses[static_cast<std::size_t>(ring)]);
    ASSERT_EQ(drawn.background.size(), static_cast<std::size_t>(DrawnCourse::kWidth * DrawnCourse::kHeight * 4));
    ASSERT_EQ(drawn.picture.size(), drawn.background.size());
    // World (x, z) is picture pixel (x + 400, 300 - z).
    const auto pixel = [&](int x, int z) {
        // Rows count downwards while z grows upwards, and each pixel takes four bytes. World (200,
        // 150) is column 600 of row 150.
        const std::size_t at = (static_cast<std::size_t>(300 - z) * DrawnCourse::kWidth + static_cast<std::size_t>(x + 400)) * 4;
        return std::array<int, 3>{drawn.background[at], drawn.background[at + 1], drawn.background[at + 2]};
    };
    // The two tests exclude each other: grey needs red and blue within 24 of each other, wood
    // needs red more than 60 above blue.
    const auto grey = [](std::array<int, 3> c) { return std::abs(c[0] - c[2]) < 24 && c[0] > 120 && c[0] < 200; };
    const auto wood = [](std::array<int, 3> c) { return c[0] > c[2] + 60; };
    EXPECT_TRUE(grey(pixel(200, 150))) << "the track, top right";
    EXPECT_TRUE(grey(pixel(-250, 0))) << "the track, left";
    EXPECT_TRUE(wood(pixel(0, 0))) << "the island";
    EXPECT_TRUE(wood(pixel(-350, 250))) << "outside the outer wall";
    // The last gate runs from (0, -70) to (0, -210): a chequered band.
    int dark = 0, light = 0;
    // Takes 51 samples just left of the gate line, staying 10 clear of both walls. The limits 80
    // and 230 lie outside the track's grey range of 120 to 200, so bare track would count as
    // neither dark nor light.
    for (int z = -190; z <= -90; z += 2) {
        const std::array<int, 3> c = pixel(-4, z);
        dark += c[0] < 80;
        light += c[0] > 230;
    }
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);
}
}  // namespace
