// A course's walls as outlines and as the segments racers are tested against.
#include <gtest/gtest.h>

#include <vector>

#include "course/course_walls.h"

namespace {

// Checks that outlines become closed runs of segments, and that the search by area follows when
// the outlines are replaced. Segments are copied into a plain comparable form so that whole lists,
// including order and wall index, can be compared at once.
struct Segment {
    int ax, az, bx, bz, wall;
    bool operator==(const Segment&) const = default;
};

std::vector<Segment> SegmentsOf(const CourseWalls& walls) {
    std::vector<Segment> out;
    for (const WallSegment& s : walls.Segments()) out.push_back({s.a.x, s.a.z, s.b.x, s.b.z, s.wall});
    return out;
}

TEST(CourseWalls, EachOutlineClosesFromItsLastPointThenRunsPointToPoint) {
    struct Case {
        const char* name;
        std::vector<CourseWalls::Outline> outlines;
        std::vector<Segment> segments;
        double longestSpan;
    };
    // A span is the larger extent along x or z, not the length: the side from (10, 0) to (0, -30)
    // counts 30. An empty outline yields no segment but keeps its index, so the lone point after
    // it is wall 2.
    const Case cases[] = {
        {"none", {}, {}, 0.0},
        {"a triangle", {{{0, 0}, {10, 0}, {0, -30}}}, {{0, -30, 0, 0, 0}, {0, 0, 10, 0, 0}, {10, 0, 0, -30, 0}}, 30.0},
        {"outlines in order, an empty one and a lone point between",
         {{{0, 0}, {4, 0}}, {}, {{7, 7}}, {{-5, 1}, {5, 1}}},
         {{4, 0, 0, 0, 0}, {0, 0, 4, 0, 0}, {7, 7, 7, 7, 2}, {5, 1, -5, 1, 3}, {-5, 1, 5, 1, 3}},
         10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CourseWalls walls(c.outlines);
        EXPECT_EQ(walls.size(), c.outlines.size());
        EXPECT_EQ(SegmentsOf(walls), c.segments);
        EXPECT_EQ(walls.LongestSpan(), c.longestSpan);
    }
}

TEST(CourseWalls, SettingNewOutlinesReplacesTheSegmentsAndTheirSearch) {
    CourseWalls walls;
    walls = {{{0, 0}, {100, 0}}};
    walls = {{{0, 50}, {10, 50}}};
    int found = 0;
    walls.ForEachSegmentNear({-1, -1, 101, 1}, [&](const WallSegment&) { ++found; });
    EXPECT_EQ(found, 0) << "a segment of the old walls was found";
    // Two points give two segments, there and back, so the one new line is found twice.
    walls.ForEachSegmentNear({5, 49, 6, 51}, [&](const WallSegment&) { ++found; });
    EXPECT_EQ(found, 2);
    walls.clear();
    EXPECT_TRUE(walls.empty());
    EXPECT_TRUE(walls.Segments().empty());
}

}  // namespace
