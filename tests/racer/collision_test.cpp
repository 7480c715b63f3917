// Racers against walls, slow ground and each other, with the real sushi model.
// The collision part is a box x -25..25, z -14..14, y 0..20 around the racer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/music.h"
#include "platform/call_log.h"
#include "platform/collision/collision.h"
#include "race/course.h"
#include "racer/car_collision.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
using Outlines = std::vector<std::vector<IntPoint2>>;

// A wall whose only segment near the origin runs from a to b; the outline
// closes far away, so its other segments never touch a racer there.
std::vector<IntPoint2> WallThrough(IntPoint2 a, IntPoint2 b) {
    return {a, b, {(a.x + b.x) / 2 + (b.z - a.z) * 3, (a.z + b.z) / 2 - (b.x - a.x) * 3}};
}

class RacerCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
        for (int seat = 1; seat < kSeatCount; ++seat) course->SetRacer(NoSushi, seat);
        car = course->cars[0].get();
        ASSERT_NE(car, nullptr);
        if (car->modelHandle == -1) GTEST_SKIP() << "the sushi model does not load yet";
        Stand(*car, {0, 0, 0});
        if (CollideModelWithSegment(car->modelHandle, 1, {-100, 10, 0}, {100, 10, 0}).hitFlag != 1)
            GTEST_SKIP() << "model collision queries are not available yet";
    }

    // Puts a racer somewhere, facing right, at rest, with the race's per-frame values.
    void Stand(Car& racer, VectorD where, double heading = 0.0) {
        racer.state.position = where;
        racer.state.heading = heading;
        racer.state.velocity = {};
        racer.state.throttle = 0.0;
        racer.state.drag = racer.baseDrag;
        racer.state.powerBonus = racer.state.accelFactor = racer.state.topSpeedFactor = 1.0;
        racer.PlaceModel();
    }

    int BumpSounds() const {
        // The racer reports its sounds to its race, which hands them on after the frame.
        int played = 0;
        for (int slot : course->events) played += slot == BumpSound;
        return played;
    }

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    Car* car = nullptr;
};

constexpr double kEps = 1e-9;

TEST_F(RacerCollisionTest, WallSlidesPushesOutAndReflects) {
    const CourseWalls walls({WallThrough({100, 10}, {-100, 10})});  // normal (0, 0, -1)
    ASSERT_EQ(car->TouchedWall(walls), 0);
    car->state.drag = 0.0;
    car->state.velocity = {3.0, 0.0, 2.0};
    ClearCallLog();
    course->events.Clear();
    car->Move(walls);
    // Slid along the wall (the part into it removed), then pushed 3.2 away from it.
    EXPECT_NEAR(car->state.position.x, 3.0, kEps);
    EXPECT_NEAR(car->state.position.z, -3.2, kEps);
    // Normal part reversed to 0.2 of itself, then all of it scaled by 0.4.
    EXPECT_NEAR(car->state.velocity.x, 1.2, kEps);
    EXPECT_NEAR(car->state.velocity.z, -0.16, kEps);
    EXPECT_EQ(BumpSounds(), 1);
}

TEST_F(RacerCollisionTest, EveryTouchingSegmentPushesAndTheLastOneReflects) {
    const CourseWalls walls({WallThrough({100, 10}, {-100, 10}),   // normal (0, 0, -1)
                             WallThrough({20, -100}, {20, 100})});  // normal (-1, 0, 0)
    car->state.drag = 0.0;
    car->state.velocity = {2.0, 0.0, 1.0};
    car->Move(walls);
    // Slid by the last contact: the x part removed.
    EXPECT_NEAR(car->state.position.x, -3.2, kEps);
    EXPECT_NEAR(car->state.position.z, 1.0 - 3.2, kEps);
    EXPECT_NEAR(car->state.velocity.x, 0.4 * (2.0 - 2.4), kEps);
    EXPECT_NEAR(car->state.velocity.z, 0.4, kEps);
}

TEST_F(RacerCollisionTest, StandingRacerIsPushedOffAWallWithoutSliding) {
    const CourseWalls walls({WallThrough({100, 10}, {-100, 10}), {}});  // an empty outline collides with nothing
    ClearCallLog();
    course->events.Clear();
    car->Move(walls);
    EXPECT_NEAR(car->state.position.z, -3.2, kEps);
    EXPECT_EQ(car->state.position.x, 0.0);
    EXPECT_EQ(car->state.velocity.x, 0.0);
    EXPECT_EQ(BumpSounds(), 1);
}

TEST_F(RacerCollisionTest, GatesAndWallsReportTheFirstTouchedInListOrder) {
    const std::vector<Gate> gates = {{{200, -50}, {200, 50}}, {{0, -50}, {0, 50}}, {{10, -50}, {10, 50}}};
    EXPECT_EQ(car->TouchedGate(gates), 1);
    EXPECT_EQ(car->TouchedGate({}), -1);
    const CourseWalls walls({WallThrough({300, 10}, {200, 10}), WallThrough({100, 10}, {-100, 10})});
    EXPECT_EQ(car->TouchedWall(walls), 1);
}

// A racer looks for the wall segments that cut it among the segments near it
// only: it must find the same segments, in the same order, as asking about
// every segment. Over the first course's walls with a line across the whole
// course, a line running along a course line, a lone point and a repeated
// point, with the racer placed along every segment and on a grid over the course.
TEST_F(RacerCollisionTest, TheWallSearchFindsWhatAskingAboutEverySegmentFinds) {
    std::vector<CourseWalls::Outline> outlines(course->courses[0].walls.begin(), course->courses[0].walls.end());
    ASSERT_FALSE(outlines.empty()) << "the first course has no walls";
    const IntPoint2 first = outlines[0][0], second = outlines[0][1];
    outlines.push_back({{-5000, -3}, {5000, 7}});
    outlines.push_back({first, second});
    outlines.push_back({{40, -25}});
    outlines.push_back({{-60, 0}, {-60, 0}, {-60, 90}});
    const CourseWalls walls(outlines);
    const std::vector<WallSegment>& segments = walls.Segments();

    std::vector<VectorD> spots;
    for (const WallSegment& s : segments) {
        const double dx = s.b.x - s.a.x, dz = s.b.z - s.a.z, length = std::hypot(dx, dz);
        for (double across : {-30.0, -14.0, -4.0, 0.0, 9.0, 22.0}) {
            const double nx = length > 0 ? -dz / length : 0.0, nz = length > 0 ? dx / length : 1.0;
            spots.push_back({(s.a.x + s.b.x) / 2.0 + nx * across, 0.0, (s.a.z + s.b.z) / 2.0 + nz * across});
        }
    }
    for (int x = -400; x <= 400; x += 25)
        for (int z = -300; z <= 300; z += 25) spots.push_back({double(x), 0.0, double(z)});

    int touching = 0;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Stand(*car, spots[i], 0.37 * static_cast<double>(i % 17));
        const CollisionReach part = ModelCollisionReach(car->modelHandle, kCollisionFrame);
        std::vector<std::size_t> expected, found;
        for (std::size_t s = 0; s < segments.size(); ++s)
            if (LineCutsCollisionPart(car->modelHandle, part, segments[s].a, segments[s].b)) expected.push_back(s);
        ForEachTouchingWallSegment(car->modelHandle, walls, [&](const WallSegment& segment) {
            found.push_back(static_cast<std::size_t>(&segment - segments.data()));
            return true;
        });
        ASSERT_EQ(found, expected) << "racer at " << spots[i].x << ", " << spots[i].z;
        EXPECT_EQ(car->TouchedWall(walls), expected.empty() ? -1 : segments[expected.front()].wall);
        touching += !expected.empty();
    }
    EXPECT_GT(touching, 300) << "too few placements touch a wall to tell anything";
}

TEST_F(RacerCollisionTest, SlowGroundMultipliesDragOnce) {
    const Outlines zones = {{{-100, -100}, {100, -100}, {-100, 100}, {100, 100}}, {{0, 0}, {5, 5}}};
    const std::vector<Blackhole> slicks = {{{0, 10, 0}, 125}, {{5, 10, 0}, 125}};
    const std::vector<Blackhole> farSlick = {{{400, 10, 0}, 125}};
    struct Case {
        const char* name;
        Outlines zones;
        std::vector<Blackhole> slicks;
        double factor;
    };
    const Case cases[] = {{"nothing", {}, {}, 1.0},
                          {"zone", zones, {}, 10.0},
                          {"slicks", {}, slicks, 10.0},
                          {"both", zones, slicks, 10.0},
                          {"slick out of reach", {}, farSlick, 1.0},
                          {"zone of two points", {zones[1]}, {}, 1.0}};
    for (const Case& c : cases) {
        car->state.drag = car->baseDrag;
        car->ApplySlowZones(c.zones, c.slicks);
        EXPECT_DOUBLE_EQ(car->state.drag, car->baseDrag * c.factor) << c.name;
    }
}

TEST_F(RacerCollisionTest, BumpExchangesEqualAndOppositeImpulses) {
    ASSERT_EQ(course->SetRacer(Tuna, 1), 0);
    Car& other = *course->cars[1];
    Stand(other, {36.0, 0.0, 0.0}, 1.5707963267948966);  // crosswise, its front overlapping ours
    other.state.velocity = {0.5, 0.0, 0.25};
    ASSERT_NE(car->TouchesOtherCar(), -1);
    car->state.drag = 0.0;
    car->state.velocity = {2.0, 0.0, 0.0};
    const VectorD before = car->state.velocity + other.state.velocity;
    ClearCallLog();
    course->events.Clear();
    car->Move({});

    const VectorD gained = other.state.velocity - VectorD{0.5, 0.0, 0.25};
    const VectorD lost = car->state.velocity - VectorD{2.0, 0.0, 0.0};
    EXPECT_NEAR(gained.x, -lost.x, kEps);
    EXPECT_NEAR(gained.z, -lost.z, kEps);
    const VectorD after = car->state.velocity + other.state.velocity;
    EXPECT_NEAR(after.x, before.x, kEps);
    EXPECT_NEAR(after.z, before.z, kEps);
    // Along the line from where this racer ends up to the other one, 0.045 of the closing speed.
    const VectorD n = VectorNormalizeD(other.state.position - car->state.position);
    const double k = 0.045 * Dot(VectorD{0.5, 0.0, 0.25} - VectorD{2.0, 0.0, 0.0}, n);
    EXPECT_NEAR(lost.x, k * n.x, kEps);
    EXPECT_NEAR(lost.z, k * n.z, kEps);
    EXPECT_GT(gained.x, 0.0);
    EXPECT_LT(car->state.position.x, 2.0);  // pushed back off the other racer
    EXPECT_EQ(BumpSounds(), 1);
}

TEST_F(RacerCollisionTest, StandingRacerIsPushedOffAnotherWithoutABump) {
    ASSERT_EQ(course->SetRacer(Tuna, 1), 0);
    Car& other = *course->cars[1];
    Stand(other, {36.0, 0.0, 0.0}, 1.5707963267948966);
    ClearCallLog();
    course->events.Clear();
    car->Move({});
    EXPECT_LT(car->state.position.x, 0.0);
    EXPECT_EQ(other.state.velocity.x, 0.0);
    EXPECT_EQ(car->state.velocity.x, 0.0);
    EXPECT_EQ(BumpSounds(), 0);
}

TEST_F(RacerCollisionTest, RacersPressedAgainstAWallByOthersSlideAlongItAndStayOnTheTrack) {
    // The track lies on the -z side of the wall line z = 10. Racer 0 drives
    // along the wall, angled into it; the others keep pressing it towards the
    // wall from the track side, whatever racer 0 does.
    const CourseWalls walls({WallThrough({1000, 10}, {-1000, 10})});  // normal (0, 0, -1)
    struct Other {
        VectorD offset;  // from racer 0
        double heading;
    };
    struct Case {
        const char* name;
        double z, heading, speedIn;  // racer 0's start, heading and speed towards the wall
        std::vector<Other> others;
    };
    constexpr double kTurn = 2.0 * 3.141592653589793;
    const Case cases[] = {
        {"alongside, angled in", -2, kTurn - 0.2, 0, {{{-10, 0, -24}, kTurn - 0.4}}},
        {"alongside, a little behind", -2, kTurn - 0.2, 0, {{{-6, 0, -25}, 0.0}}},
        {"crosswise from below", -2, kTurn - 0.1, 0, {{{0, 0, -35}, kTurn - 1.5707963267948966}}},
        {"nose first, angled", -2, kTurn - 0.5, 0, {{{-30, 0, -20}, kTurn - 0.8}}},
        // Just short of the wall, shoved by the faces of two racers at once
        // (eight of them, 3.2 units each) further than its half width.
        {"between two, short of the wall", -7.7, 3.2929, 2.5,
         {{{33.68, 0, -40.59}, 3.7408}, {{-15.339, 0, -38.515}, 4.1642}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int seat = 1; seat < kSeatCount; ++seat) course->SetRacer(NoSushi, seat);
        for (std::size_t i = 0; i < c.others.size(); ++i) ASSERT_EQ(course->SetRacer(Tuna, 1 + int(i)), 0);
        Stand(*car, {0.0, 0.0, c.z}, c.heading);
        car->state.velocity = {0.0, 0.0, c.speedIn};
        car->state.throttle = 1.0;  // the accelerator held down
        double lastStep = 0.0;
        for (int frame = 0; frame < 60; ++frame) {
            for (std::size_t i = 0; i < c.others.size(); ++i) {
                Car& other = *course->cars[1 + i];
                Stand(other, car->state.position + c.others[i].offset, c.others[i].heading);
                other.state.velocity = {0.0, 0.0, 3.0};
            }
            const VectorD before = car->state.position;
            car->PlaceModel();
            const bool touching = car->TouchedWall(walls) != -1;
            car->Move(walls);
            ASSERT_LT(car->state.position.z, 10.0) << "centre over the wall line in frame " << frame;
            if (touching) {
                ASSERT_LT(car->state.position.z, before.z + 0.5) << "pushed into the wall in frame " << frame;
            }
            ASSERT_NEAR(car->state.position.y, 0.0, 1e-9) << "lifted in frame " << frame;
            // No shudder: no jumps to and fro across the wall's normal.
            const double step = car->state.position.z - before.z;
            EXPECT_FALSE(std::abs(step) > 2.0 && std::abs(lastStep) > 2.0 && step * lastStep < 0.0)
                << "frame " << frame << " steps " << lastStep << " then " << step;
            lastStep = step;
        }
    }
}

// A finger of wall narrower than the racer (24 units against its 28): a
// racer that touches both of its faces at once is pushed out by each, and
// the pushes cancel. Driven at the finger from every side with the
// accelerator held, its centre must never get into it.
TEST_F(RacerCollisionTest, ARacerNeverGetsInsideAWallThinnerThanItself) {
    // An island: the finger x -12..12 reaching from z = 0 up to z = 300,
    // written so that its faces push outwards, towards the track.
    const CourseWalls walls({{{-12, 0}, {-12, 300}, {12, 300}, {12, 0}}});
    const auto insideFinger = [](const VectorD& p) { return p.x > -12 && p.x < 12 && p.z > 0 && p.z < 300; };
    struct Case {
        const char* name;
        VectorD start;
        double heading;  // radians; pi/2 drives towards -z, -pi/2 towards +z
    };
    constexpr double kQuarter = 1.5707963267948966;
    const Case cases[] = {
        {"head on at the tip, along the finger", {0, 0, -30}, -kQuarter},
        {"at the tip, a little off its middle", {5, 0, -30}, -kQuarter},
        {"at the tip, slanted", {-20, 0, -30}, -kQuarter + 0.3},
        {"sideways at the tip's corner", {-40, 0, 10}, 0.0},
        {"along a face, turned in a little", {-30, 0, 20}, -kQuarter + 0.15},
        {"square at a face", {-40, 0, 150}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(*car, c.start, c.heading);
        ASSERT_FALSE(insideFinger(car->state.position));
        car->state.throttle = 1.0;  // the accelerator held down, the wheel straight
        for (int frame = 0; frame < 240; ++frame) {
            car->Move(walls);
            ASSERT_FALSE(insideFinger(car->state.position))
                << "centre inside the wall at " << car->state.position.x << ", " << car->state.position.z << " in frame " << frame;
        }
    }
}

TEST_F(RacerCollisionTest, EmptySeatsAndOwnSeatAreNotOtherRacers) {
    EXPECT_EQ(car->TouchesOtherCar(), -1);
    ASSERT_EQ(course->SetRacer(Tuna, 2), 0);
    Stand(*course->cars[2], {10.0, 0.0, 0.0});
    EXPECT_NE(car->TouchesOtherCar(), -1);
    course->SetRacer(NoSushi, 2);  // the seat emptied: its racer is gone from the race
    EXPECT_EQ(car->TouchesOtherCar(), -1);
}
}  // namespace
