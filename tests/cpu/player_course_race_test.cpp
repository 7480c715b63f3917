// A player's own course, dropped into the course folder, raced to the results
// by computer racers; a player's lap there is kept as its record by the
// file's content, the first three courses' record file untouched.
#include <gtest/gtest.h>

#include "course/course_text.h"
#include "cpu_race_fixture.h"
#include "race/course_records_file.h"

namespace {
TEST_F(CpuRaceTest, APlayersCourseIsRacedToTheResultsAndKeepsItsOwnRecord) {
    sandbox.WriteFile("Data/Course/User/ring.scsd", CourseText().Text());
    course->LoadCourseList();
    course->LoadBestLaps();
    const int ring = course->CourseCount() - 1;
    ASSERT_EQ(course->courses[static_cast<std::size_t>(ring)].name, "ring");
    ASSERT_TRUE(course->CanRace(ring));

    course->race.lapCount = 2;
    ASSERT_EQ(course->SelectCourse(ring), 0);
    Seat({{Tuna, SeatDriver::ComStrong}, {Salmon, SeatDriver::ComMedium}, {Squid, SeatDriver::ComWeak},
          {Octopus, SeatDriver::ComStrong}});
    BeginRace();
    const RaceRun run = RunToResults(60 * 120);
    ASSERT_TRUE(run.reachedResults);
    EXPECT_EQ(course->race.placedByProgress, 0u) << "every computer finished";
    for (int seat = 0; seat < kSeatCount; ++seat) {
        EXPECT_NE(course->race.totalTime[seat], NoTime) << seat;
        EXPECT_LT(run.longestStand[seat], kStuckFrames) << seat;
    }
    EXPECT_EQ(course->courses[static_cast<std::size_t>(ring)].bestLap, NoTime) << "computers set no record";

    // A player's lap among the computers is the course's record.
    const std::string shippedRecords = sandbox.ReadFile(kBestLapPath);
    course->race.lapCount = 1;
    course->SelectCourse(ring);
    Seat({{Tuna, SeatDriver::Player}, {Squid, SeatDriver::ComStrong}});
    BeginRace();
    for (int n = 0; n < 700; ++n) Step();
    for (int g = 0; g < static_cast<int>(course->CurrentCourse().gates.size()); ++g) course->CountGate(0, g);
    ASSERT_TRUE(RunToResults(60 * 120).reachedResults);
    const int lap = course->race.totalTime[0];
    EXPECT_EQ(course->courses[static_cast<std::size_t>(ring)].bestLap, lap);
    EXPECT_EQ(ParseCourseRecords(sandbox.ReadFile(kCourseRecordsPath)).at(course->CurrentCourse().fileHash), lap);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), shippedRecords);
}
}  // namespace
