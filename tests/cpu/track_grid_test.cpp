// The computer drivers' grid of a course stays small and answers plainly
// whatever numbers the course's shapes and the questions hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cpu/track_grid.h"
#include "cpu_race_fixture.h"
#include "test_courses.h"

namespace {
constexpr double kFar = 1e300;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct OddCourse {
    const char* name;
    void (*spoil)(CourseData&);
};

const OddCourse kOddCourses[] = {
    {"a start spot far off", [](CourseData& c) { c.startPosition[3] = {kFar, 0.0, -245.0}; }},
    {"a start spot far off the other way", [](CourseData& c) { c.startPosition[1] = {-kFar, 0.0, -kFar}; }},
    {"a start spot that is no number", [](CourseData& c) { c.startPosition[2] = {kNaN, 0.0, 0.0}; }},
    {"a wall reaching to the integers' end",
     [](CourseData& c) {
         std::vector<std::vector<IntPoint2>> walls = c.walls.Outlines();
         walls.push_back({{-2147483647, 0}, {2147483647, 2147483647}});
         c.walls = std::move(walls);
     }},
    {"a slow zone far off",
     [](CourseData& c) { c.slowZones.push_back({{2000000000, 0}, {-2000000000, 5}, {0, 2000000000}}); }},
};

TEST(TrackGrid, OddShapesAndFarQuestionsGiveASmallGridAndPlainAnswers) {
    for (const OddCourse& odd : kOddCourses) {
        SCOPED_TRACE(odd.name);
        CourseData course = RingCourse();
        odd.spoil(course);
        TrackGrid grid;
        grid.Build(course);
        EXPECT_GE(grid.Width(), 1);
        EXPECT_LE(grid.Width(), 2048);
        EXPECT_GE(grid.Height(), 1);
        EXPECT_LE(grid.Height(), 2048);
        for (const double x : {kFar, -kFar, kNaN, std::numeric_limits<double>::infinity()}) {
            EXPECT_FALSE(grid.OnTrackAt(x, 0.0));
            EXPECT_FALSE(grid.OnTrackAt(0.0, x));
            EXPECT_FALSE(grid.SlowAt(x, x));
            EXPECT_EQ(grid.WallDistanceAt(x, 0.0), 0.0);
            EXPECT_EQ(grid.WallDistanceAt(0.0, x), 0.0);
            double gx = 1.0, gz = 1.0;
            grid.WallGradientAt(x, -x, gx, gz);
            EXPECT_EQ(gx, 0.0);
            EXPECT_EQ(gz, 0.0);
            EXPECT_FALSE(grid.ClearWay(course.startPosition[0].x, course.startPosition[0].z, x, 0.0, 1.0));
        }
    }
}

// A race with a computer racer on such a course starts and runs.
TEST_F(CpuRaceTest, ARaceStartsOnACourseWithAStartSpotFarOff) {
    for (const OddCourse& odd : kOddCourses) {
        SCOPED_TRACE(odd.name);
        CourseData layout = RingCourse();
        odd.spoil(layout);
        UseCourse(std::move(layout));
        course->lapCount = 1;
        Seat({{Tuna, SeatDriver::ComStrong}, {Salmon, SeatDriver::Player}});
        BeginRace();
        for (int i = 0; i < 300; ++i) Step();
    }
}
}  // namespace
