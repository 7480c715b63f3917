// Every file the game loads is there and decodes, and every course is sound.
#include <gtest/gtest.h>

#include <cmath>

#include "media/computer_graphic.h"
#include "media/music.h"
#include "platform/model/model_registry.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
// Members are built in the order they are declared, so the sandbox is there before the game and
// outlives it; keep them in this order. Each test gets a new pair.
class ShippedMediaTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test reads pictures or courses from a
    // game that did not start.
    void SetUp() override { ASSERT_TRUE(game.Start()); }
    Sandbox sandbox;
    HeadlessGame game;
};

// Even-odd rule over all outlines: inside the outer wall and outside every infield.
bool OnTrack(const CourseData& course, double x, double z) {
    // Each edge crossed by the ray from the point towards greater x flips the answer. From a point
    // in an infield the ray leaves the infield and then the outer wall: two flips, so false.
    bool inside = false;
    for (const auto& outline : course.walls)
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            // j trails i and starts at the last point, so the edge that closes the outline is
            // tested too.
            const IntPoint2 &a = outline[i], &b = outline[j];
            // The z test takes in one end of an edge and not the other, so a corner level with the
            // point is not counted twice. It also rules out edges with equal z, which keeps the
            // divisor from being zero.
            if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / double(b.z - a.z) + a.x) inside = !inside;
        }
    return inside;
}

double DistanceToWalls(const CourseData& course, double x, double z) {
    // Also the answer for a course without walls, where it would pass as a very wide clearance.
    double best = 1e9;
    for (const auto& outline : course.walls)
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const double ax = outline[j].x, az = outline[j].z, bx = outline[i].x, bz = outline[i].z;
            const double length2 = (bx - ax) * (bx - ax) + (bz - az) * (bz - az);
            // Two equal neighbouring points make an edge of no length; t is then 0 and the
            // distance is that to the point itself.
            double t = length2 > 0 ? ((x - ax) * (bx - ax) + (z - az) * (bz - az)) / length2 : 0.0;
            // Keeps the nearest point on the segment. For a wall from (0,0) to (100,0) and the
            // point (130,40), t falls from 1.3 to 1 and the distance is 50, not the 40 to the
            // endless line.
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(x - (ax + t * (bx - ax)), z - (az + t * (bz - az))));
        }
    return best;
}

bool InField(double x, double z) { return std::abs(x) <= 399 && std::abs(z) <= 300; }

// Wall segments the straight from a to b cuts through.
int WallsCut(const CourseData& course, IntPoint2 a, IntPoint2 b) {
    // Tells by sign on which side of the line from o to p the point q lies, 0 being on the line
    // itself. The products are taken in long long, as they could outgrow an int.
    const auto side = [](IntPoint2 o, IntPoint2 p, IntPoint2 q) {
        const long long cross = static_cast<long long>(p.x - o.x) * (q.z - o.z) - static_cast<long long>(p.z - o.z) * (q.x - o.x);
        return (cross > 0) - (cross < 0);
    };
    int cuts = 0;
    for (const auto& outline : course.walls)
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const IntPoint2 p = outline[j], q = outline[i];
            // Each segment's ends must lie strictly on opposite sides of the other. An end that
            // merely touches gives 0 and is no cut, so a straight through a shared corner cuts
            // neither edge.
            if (side(a, b, p) * side(a, b, q) < 0 && side(p, q, a) * side(p, q, b) < 0) ++cuts;
        }
    return cuts;
}
}  // namespace

TEST_F(ShippedMediaTest, EveryPictureTheModelAndEverySoundLoad) {
    const CComputerGraphic* graphic = CComputerGraphic::GetInstance();
    for (int slot = 0; slot < kImageSlotCount; ++slot) EXPECT_NE(graphic->images[slot], -1) << "image slot " << slot;
    ASSERT_NE(graphic->models[0], -1);
    const MeshData* mesh = ModelMesh(graphic->models[0]);
    ASSERT_NE(mesh, nullptr);
    // Fatal, because the next line reads the second frame.
    ASSERT_EQ(mesh->frames.size(), 2u);
    EXPECT_EQ(mesh->frames[1].triangles.size(), 12u) << "the collision part is a box of twelve triangles";
    EXPECT_NE(ModelMaterialTexture(graphic->models[0], 1), -1) << "the topping takes the racer's picture";
    const CMusic* music = CMusic::GetInstance();
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        if (slot == 3) continue;  // the one empty slot
        EXPECT_NE(music->sounds[slot], -1) << "sound slot " << slot;
    }
}

TEST_F(ShippedMediaTest, EveryCourseIsSound) {
    const CCourse* course = CCourse::GetInstance();
    for (int index = 0; index < kShippedCourseCount; ++index) {
        SCOPED_TRACE(kShippedCourses[index].file);
        const CourseData& data = course->courses[index];
        ASSERT_GT(data.backgroundCount, 0u);
        for (std::uint32_t b = 0; b < data.backgroundCount; ++b) EXPECT_NE(data.backgrounds[b], -1);
        EXPECT_NE(data.picture, -1) << "the course page's picture";
        EXPECT_TRUE(data.shipped);
        // An outer wall and at least one infield. Checked before the distances below, which mean
        // nothing without walls.
        ASSERT_GE(data.walls.size(), 2u);
        for (const auto& outline : data.walls)
            for (const IntPoint2& p : outline) EXPECT_TRUE(InField(p.x, p.z)) << p.x << "," << p.z;
        for (int seat = 0; seat < kSeatCount; ++seat) {
            const VectorD& start = data.startPosition[seat];
            EXPECT_TRUE(OnTrack(data, start.x, start.z)) << "seat " << seat;
            // OnTrack looks at a bare point, which may lie right beside a wall; this asks for room
            // around it.
            EXPECT_GT(DistanceToWalls(data, start.x, start.z), 14.0) << "seat " << seat << " touches a wall";
        }
        ASSERT_GE(data.gates.size(), 4u);
        EXPECT_EQ(data.gateCount, static_cast<int>(data.gates.size()));
        for (const Gate& gate : data.gates) {
            // Both ends on the walls, the middle on the track.
            EXPECT_LT(DistanceToWalls(data, gate.a.x, gate.a.z), 8.0);
            EXPECT_LT(DistanceToWalls(data, gate.b.x, gate.b.z), 8.0);
            // Dividing by 2.0 keeps the half: ends at 3 and 4 give 3.5.
            EXPECT_TRUE(OnTrack(data, (gate.a.x + gate.b.x) / 2.0, (gate.a.z + gate.b.z) / 2.0));
        }
        // With no areas the loop below would pass without checking anything. Slow zones have no
        // such check, so a course may do without them.
        ASSERT_FALSE(data.itemAreas.empty());
        for (const ItemArea& area : data.itemAreas) EXPECT_TRUE(OnTrack(data, area.x, area.z));
        for (const auto& zone : data.slowZones)
            for (const IntPoint2& p : zone) EXPECT_TRUE(InField(p.x, p.z));
    }
}

// A gate spans one lane from wall to wall: one that reached over a second lane
// (where a route crosses itself, or across an infield) would count for racers
// on either, and a lap could leave out the stretch between them.
TEST_F(ShippedMediaTest, EveryGateSpansOneLane) {
    const CCourse* course = CCourse::GetInstance();
    for (int index = 0; index < kShippedCourseCount; ++index) {
        SCOPED_TRACE(kShippedCourses[index].file);
        const CourseData& data = course->courses[index];
        // The ends must reach past both walls, since an end lying exactly on a wall is not a cut.
        // A gate running on across an infield into the next lane would cut four.
        for (std::size_t k = 0; k < data.gates.size(); ++k)
            EXPECT_EQ(WallsCut(data, data.gates[k].a, data.gates[k].b), 2) << "gate " << k;
    }
}
