// The computer drivers' grid of a course stays small and answers plainly
// whatever numbers the course's shapes and the questions hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "course_family.h"
#include "cpu/driving_line.h"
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

// Slow ground is marked row by row; it must be exactly the cells whose
// centres lie in a zone's triangle, within the triangle's box of cells.
bool CentreInTriangle(double px, double pz, const IntPoint2& a, const IntPoint2& b, const IntPoint2& c) {
    const auto side = [&](const IntPoint2& p, const IntPoint2& q) {
        return (static_cast<double>(q.x) - p.x) * (pz - p.z) - (static_cast<double>(q.z) - p.z) * (px - p.x);
    };
    const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

TEST(TrackGrid, SlowGroundIsEveryCellWhoseCentreLiesInAZone) {
    CourseData course = RingCourse();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-260, 260), small(-6, 6);
    for (int zone = 0; zone < 40; ++zone) {
        std::vector<IntPoint2> strip;
        const int kind = zone % 4;
        for (int i = 0; i < 6; ++i) {
            IntPoint2 p{coordinate(random), coordinate(random)};
            if (kind == 1 && i > 0) p = {strip[0].x + small(random), strip[0].z + small(random)};  // slivers and dots
            if (kind == 2) p.z = strip.empty() ? p.z : strip[0].z;                                // flat along x
            if (kind == 3 && i > 0) p = {strip[0].x + 7 * i, strip[0].z + 3 * i};                 // on one line
            strip.push_back(p);
        }
        course.slowZones.push_back(strip);
    }
    course.slowZones.push_back({{-300, -300}, {300, -300}, {-300, 300}, {300, 300}});  // over everything
    TrackGrid grid;
    grid.Build(course);
    std::vector<char> expected(static_cast<std::size_t>(grid.Width()) * grid.Height(), 0);
    for (const auto& zone : course.slowZones)
        for (std::size_t i = 0; i + 2 < zone.size(); ++i) {
            const IntPoint2 &a = zone[i], &b = zone[i + 1], &c = zone[i + 2];
            const int x0 = std::max(0, grid.CellX(std::min({a.x, b.x, c.x})));
            const int x1 = std::min(grid.Width() - 1, grid.CellX(std::max({a.x, b.x, c.x})));
            const int z0 = std::max(0, grid.CellZ(std::min({a.z, b.z, c.z})));
            const int z1 = std::min(grid.Height() - 1, grid.CellZ(std::max({a.z, b.z, c.z})));
            for (int cz = z0; cz <= z1; ++cz)
                for (int cx = x0; cx <= x1; ++cx)
                    if (CentreInTriangle(grid.CentreX(cx), grid.CentreZ(cz), a, b, c)) expected[grid.Index(cx, cz)] = 1;
        }
    int slow = 0;
    for (int cz = 0; cz < grid.Height(); ++cz)
        for (int cx = 0; cx < grid.Width(); ++cx) {
            ASSERT_EQ(grid.Slow(grid.Index(cx, cz)), expected[grid.Index(cx, cz)] != 0) << cx << ", " << cz;
            slow += grid.Slow(grid.Index(cx, cz));
        }
    EXPECT_GT(slow, 0);
}

// A race with a computer racer on such a course starts and runs.
TEST_F(CpuRaceTest, ARaceStartsOnACourseWithAStartSpotFarOff) {
    for (const OddCourse& odd : kOddCourses) {
        SCOPED_TRACE(odd.name);
        CourseData layout = RingCourse();
        odd.spoil(layout);
        UseCourse(std::move(layout));
        course->race.lapCount = 1;
        Seat({{Tuna, SeatDriver::ComStrong}, {Salmon, SeatDriver::Player}});
        BeginRace();
        for (int i = 0; i < 300; ++i) Step();
    }
}
}  // namespace

// The room outside the line's bends: over a post with open ground beyond, it
// reaches out to the far wall; round a corner of a lane it is the lane's
// width, however long the other leg runs.
TEST(DrivingLine, RoomOutsideABendIsTheOpenGroundARacerWouldRunWideInto) {
    DrivingLine crossing;
    crossing.Build(CrossingCourse(1.0));
    ASSERT_TRUE(crossing.Ready());
    int top = 0;  // the point of the line right over the middle post
    for (int i = 0; i < crossing.Size(); ++i)
        if (std::abs(crossing.At(i).x) + std::abs(crossing.At(i).z - 100.0) <
            std::abs(crossing.At(top).x) + std::abs(crossing.At(top).z - 100.0))
            top = i;
    // Up to the wall at 280: the outside of the bend, not the post below it.
    EXPECT_GT(crossing.OutsideRoom(top), 150.0);
    EXPECT_LT(crossing.OutsideRoom(top), 200.0);

    DrivingLine lane;
    lane.Build(OutAndBackCourse(1.0));
    ASSERT_TRUE(lane.Ready());
    for (int i = 0; i < lane.Size(); ++i) EXPECT_LE(lane.OutsideRoom(i), 140.0) << "point " << i;
}
