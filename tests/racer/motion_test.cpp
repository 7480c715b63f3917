// The motion step without collisions: spin, drive and drag, the speed limit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loose_car.h"

namespace {
constexpr double kPi = std::numbers::pi;
// Without walls Move has nothing to collide with, which leaves the bare motion step.
const CourseWalls kNoWalls;

TEST(CarMotion, DriveAlongTheHeadingAgainstDrag) {
    auto car = MakeLooseCar(Tuna, {10.0, 0.0, 20.0}, kPi / 2);  // facing down the screen
    car->state.throttle = 1.0;
    car->state.velocity = {2.0, 0.0, 0.0};
    // Drive is throttle times (cos, -sin) of the heading, here (0, -1), and drag is -0.045 times
    // the old velocity, here -0.09 along x. Velocity takes the sum first and position then moves
    // by the new velocity: 10 + 1.91 and 20 - 1. Moving first would give 12 and 20.
    car->Move(kNoWalls);
    EXPECT_NEAR(car->state.acceleration.x, -2.0 * 0.045, 1e-12);
    EXPECT_NEAR(car->state.acceleration.z, -1.0, 1e-12);
    EXPECT_EQ(car->state.acceleration.y, 0.0);
    EXPECT_NEAR(car->state.velocity.x, 1.91, 1e-12);
    EXPECT_NEAR(car->state.velocity.z, -1.0, 1e-12);
    EXPECT_NEAR(car->state.position.x, 11.91, 1e-12);
    EXPECT_NEAR(car->state.position.z, 19.0, 1e-12);
}

struct LimitCase {
    const char* name;
    double speed;
    double topSpeedFactor;
    double expected;
};

class SpeedLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SpeedLimitTest, ComparesWithTopSpeedAndSetsFactorTimesIt) {
    const LimitCase& c = GetParam();
    auto car = MakeLooseCar(Tuna);
    // Drag is taken out so that the speed limit alone can change the length of the velocity.
    car->state.drag = 0.0;
    car->state.topSpeedFactor = c.topSpeedFactor;
    car->state.velocity = {c.speed * 0.8, 0.0, -c.speed * 0.6};
    car->Move(kNoWalls);
    EXPECT_NEAR(VectorLengthD(car->state.velocity), c.expected, 1e-9);
    EXPECT_NEAR(car->state.velocity.x / car->state.velocity.z, -0.8 / 0.6, 1e-9);  // direction kept
}

// The test is against the plain top speed of 7, but the speed set is 7 * factor. With 1.3, both
// 7.5 and 8.0 therefore jump to 9.1, while 6.9 is not over 7 and stays.
INSTANTIATE_TEST_SUITE_P(Tuna, SpeedLimitTest,
                         ::testing::Values(LimitCase{"AboveIsCut", 8.0, 1.0, 7.0},
                                           LimitCase{"BelowIsKept", 6.9, 1.0, 6.9},
                                           LimitCase{"WasabiSetsAboveToFactorTimesTop", 8.0, 1.3, 9.1},
                                           LimitCase{"WasabiDoesNotRaiseASlowRacer", 6.9, 1.3, 6.9},
                                           LimitCase{"WasabiLiftsJustAboveTopToo", 7.5, 1.3, 9.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CarMotion, SpinTurnsFourTimesInAHundredFramesAndStopsTheRacer) {
    auto car = MakeLooseCar(Tuna, {}, 1.0);
    car->state.spinFrames = 100;
    car->state.throttle = 2.0;
    car->state.velocity = {5.0, 0.0, 0.0};

    // A spinning racer loses its throttle and keeps a hundredth of its velocity: 5.0 becomes 0.05,
    // then drag leaves 0.04775. No drive shows in that figure, so the throttle is cleared before
    // it is used. Each frame turns by 8 pi / 100, which is 2 pi / 25.
    car->Move(kNoWalls);
    EXPECT_EQ(car->state.throttle, 0.0);
    EXPECT_NEAR(car->state.velocity.x, 0.05 * (1.0 - 0.045), 1e-12);
    EXPECT_NEAR(car->state.heading, 1.0 + 2 * kPi / 25, 1e-12);
    EXPECT_EQ(car->state.spinFrames, 99);

    for (int frame = 1; frame < 100; ++frame) car->Move(kNoWalls);
    EXPECT_EQ(car->state.spinFrames, 0);
    // The surplus turns stay in the heading until the control step takes them off, one per call.
    // The tolerance is looser because a hundred additions gather rounding error.
    EXPECT_NEAR(car->state.heading, 1.0 + 8 * kPi, 1e-9);  // not wrapped here

    car->state.throttle = 1.0;
    // With the counter at 0 the same call drives normally again: the heading rests and one frame
    // of throttle 1 brings the speed to about 1.
    car->Move(kNoWalls);
    EXPECT_NEAR(car->state.heading, 1.0 + 8 * kPi, 1e-9);
    EXPECT_GT(VectorLengthD(car->state.velocity), 0.9);
}

TEST(CarMotion, FreshRacerCopiesItsHandling) {
    auto handling = MakeSushiHandling(Octopus);
    auto car = MakeControllableCar(2, *handling, {1.0, 0.0, 2.0}, 0.5);
    EXPECT_EQ(car->seat, 2);
    EXPECT_EQ(car->state.itemKind, -1);
    EXPECT_EQ(car->state.turnRate, handling->turnRate);
    EXPECT_EQ(car->state.drag, handling->drag);
    EXPECT_EQ(car->topSpeed, handling->topSpeed);
    // With a factor of 0 the limit would set any racer over top speed to 0, so MakeLooseCar puts
    // it to 1 before its cars are driven.
    EXPECT_EQ(car->state.topSpeedFactor, 0.0);  // until the race sets it
    EXPECT_TRUE(car->state.freeSteering);
}
}  // namespace
