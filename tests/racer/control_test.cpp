// Player control: throttle, brake and the two steering modes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "input/input.h"
#include "loose_car.h"

namespace {
constexpr double kPi = std::numbers::pi;
// One frame's turn of a tuna, about 0.0286 rad. Whether the gap to the wanted direction is larger
// or smaller than this decides between a plain step and a snap in the steering tests below.
constexpr double kTunaTurn = kPi / 110.0;

// Tests write the input's arrays directly and then call Drive. No input update runs in between, so
// a hold or a stick direction stays as set until the test itself changes it.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = CInput::Create();
        car = MakeLooseCar(Tuna);
    }
    void TearDown() override { CInput::Destroy(); }

    // One control step from what the player's input says now, as the race reads it.
    void Drive() {
        // Read anew on each call, so a test can change the input between two steps and see the
        // second one follow it.
        controls = input->SeatControlsOf(0);
        car->Control(controls);
    }
    void Hold(int action) { input->holdFrames[0][action] = 1; }
    // A pad stick pushed far enough gives a direction; the angle is what the player points at.
    void PointAt(double angle) {
        input->devices[0] = Pad;
        input->padStates[0].x = 1000;
        input->directionAngles[0] = angle;
    }

    CInput* input = nullptr;
    SeatControls controls;
    std::unique_ptr<ControllableCar> car;
};

struct ThrottleCase {
    const char* name;
    bool accelerate;
    double speed;
    double throttle;
    double powerBonus;
    double accelFactor;
    double expected;
};

class ThrottleTest : public ControlTest, public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(ThrottleTest, FollowsGainDecayAndCeiling) {
    const ThrottleCase& c = GetParam();
    if (c.accelerate) Hold(Accelerate);
    // 0.6 and 0.8 are the sides of a 3-4-5 triangle: the length is exactly c.speed while both
    // ground axes carry a part, so a throttle rule that looked at one axis would miss the expected
    // values.
    car->state.velocity = {c.speed * 0.6, 0.0, c.speed * 0.8};
    car->state.throttle = c.throttle;
    car->state.powerBonus = c.powerBonus;
    car->state.accelFactor = c.accelFactor;
    Drive();
    EXPECT_NEAR(car->state.throttle, c.expected, 1e-12);
}

// Held, the throttle gains 0.01 * accelFactor * (1 - speed / 7), so half of top speed gives 0.5 +
// 0.005 and speed 8 gives a small loss. The ceiling is 1 + powerBonus: 2.49 + 0.015 is cut to 2.5.
// Released, it loses speed * 0.045 / 7, which is 0.0225 at 3.5 and nothing at standstill; at speed
// 7 the loss of 0.045 exceeds the 0.01 left, so the result stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Tuna, ThrottleTest,
    ::testing::Values(ThrottleCase{"GainAtStandstill", true, 0.0, 0.0, 1.0, 1.0, 0.01},
                      ThrottleCase{"GainHalvesAtHalfTopSpeed", true, 3.5, 0.5, 1.0, 1.0, 0.505},
                      ThrottleCase{"CappedAtPowerPlusBonus", true, 0.0, 1.995, 1.0, 1.0, 2.0},
                      ThrottleCase{"AboveTopSpeedLosesDrive", true, 8.0, 1.0, 1.0, 1.0, 1.0 - 0.01 / 7.0},
                      ThrottleCase{"WasabiGainAndCeiling", true, 0.0, 2.49, 1.5, 1.5, 2.5},
                      ThrottleCase{"ReleasedAtStandstillKeepsDrive", false, 0.0, 0.5, 1.0, 1.0, 0.5},
                      ThrottleCase{"ReleasedDecaysWithSpeed", false, 3.5, 0.5, 1.0, 1.0, 0.5 - 3.5 * 0.045 / 7.0},
                      ThrottleCase{"NeverNegative", false, 7.0, 0.01, 1.0, 1.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, BrakeScalesVelocityAndSnapsTinyPartsToZero) {
    Hold(Brake);
    // The brake keeps 0.8 of each part. The two tiny values are picked to land on either side of
    // the snap, which therefore works on each axis alone and not on the length.
    car->state.velocity = {1.1e-10, 5.0, 1.3e-10};
    Drive();
    EXPECT_EQ(car->state.velocity.x, 0.0);           // 0.88e-10: a true standstill
    EXPECT_DOUBLE_EQ(car->state.velocity.z, 1.04e-10);  // still above the snap
    EXPECT_DOUBLE_EQ(car->state.velocity.y, 4.0);
    EXPECT_DOUBLE_EQ(car->state.turnRate, kTunaTurn);
}

TEST_F(ControlTest, SquidBrakesHardAndTurnsFasterWhileBraking) {
    car = MakeLooseCar(Squid);
    Hold(Brake);
    // The squid keeps half its speed per braked frame, against 0.8 for the tuna.
    car->state.velocity = {4.0, 0.0, -2.0};
    Drive();
    EXPECT_DOUBLE_EQ(car->state.velocity.x, 2.0);
    EXPECT_DOUBLE_EQ(car->state.velocity.z, -1.0);
    EXPECT_DOUBLE_EQ(car->state.turnRate, 1.4 * kPi / 135.0);

    // The 1.4 must come off with the brake. A turn rate scaled in place, instead of worked out
    // from the base each step, would stay high or grow here.
    input->holdFrames[0][Brake] = 0;
    Drive();
    EXPECT_DOUBLE_EQ(car->state.turnRate, kPi / 135.0);
}

struct SteerCase {
    const char* name;
    double heading;
    double direction;
    double expected;
};

class FreeSteeringTest : public ControlTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(FreeSteeringTest, TurnsTheShorterWayAndWraps) {
    const SteerCase& c = GetParam();
    PointAt(c.direction);
    car->state.heading = c.heading;
    Drive();
    EXPECT_NEAR(car->state.heading, c.expected, 1e-12);
}

// Angles grow clockwise. From 0.1 to 6.0 the way up is 5.9 and the way down 0.38, so the heading
// falls; from 0.01 that step goes below zero and 2 pi is added, giving about 6.265. At exactly
// half a turn the sign of the raw difference decides. In the spin cases one step takes off a
// single 2 pi, and the turn goes up although 4.0 to 1.0 is shorter downwards: the surplus turns
// count in the choice.
INSTANTIATE_TEST_SUITE_P(
    Tuna, FreeSteeringTest,
    ::testing::Values(SteerCase{"ClockwiseTowardDown", 0.0, kPi / 2, kTunaTurn},
                      SteerCase{"AnticlockwiseWhenPastIt", 1.0, 0.5, 1.0 - kTunaTurn},
                      SteerCase{"ShorterWayAcrossZero", 0.1, 6.0, 0.1 - kTunaTurn},
                      SteerCase{"BelowZeroWrapsUp", 0.01, 6.0, 0.01 - kTunaTurn + 2 * kPi},
                      SteerCase{"OppositeLowDirectionTurnsClockwise", 1.0 + kPi, 1.0, 1.0 + kPi + kTunaTurn},
                      SteerCase{"OppositeHighDirectionTurnsAnticlockwise", 4.0 - kPi, 4.0, 4.0 - kPi - kTunaTurn},
                      SteerCase{"AfterSpinOneTurnComesOffPerFrame", 2 * kPi + 4.0, 1.0, 4.0 + kTunaTurn},
                      SteerCase{"LongSpinNeedsSeveralFrames", 6 * kPi + 1.0, 1.0, 4 * kPi + 1.0 + kTunaTurn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, FreeSteeringSnapsExactlyOntoADirectionWithinOneStep) {
    // The gap of 0.01 is less than one step, so the heading takes the direction's own value; that
    // is why an exact comparison holds.
    PointAt(0.51);
    car->state.heading = 0.5;
    Drive();
    EXPECT_EQ(car->state.heading, 0.51);
    Drive();  // held: no jitter
    EXPECT_EQ(car->state.heading, 0.51);
}

TEST_F(ControlTest, NoDirectionNoTurn) {
    input->directionAngles[0] = 2.0;  // stale angle, but the stick is centred
    input->devices[0] = Pad;
    car->state.heading = 1.0;
    Drive();
    EXPECT_EQ(car->state.heading, 1.0);
}

struct HandleCase {
    const char* name;
    bool left;
    bool right;
    bool up;
    double heading;
    double expected;
};

class HandleSteeringTest : public ControlTest, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleSteeringTest, TurnsLikeAWheel) {
    const HandleCase& c = GetParam();
    car->SetFreeSteering(false);
    input->devices[0] = Keyboard;
    // Points into the binding table itself, so it sees the key codes written just below.
    const int* keys = input->keyBindings[0];
    input->keyBindings[0][Left] = 30;
    input->keyBindings[0][Right] = 32;
    input->keyBindings[0][Up] = 17;
    input->keyBindings[0][Down] = 31;
    // Key state is indexed by the bound key code, hold frames by the action. Both are set so that
    // the key looks held whichever of the two is read.
    if (c.left) input->keyState[keys[Left]] = 1, Hold(Left);
    if (c.right) input->keyState[keys[Right]] = 1, Hold(Right);
    if (c.up) input->keyState[keys[Up]] = 1, Hold(Up);
    car->state.heading = c.heading;
    Drive();
    EXPECT_NEAR(car->state.heading, c.expected, 1e-12);
}

// Right from 2 pi - 0.01 passes the full turn and comes out at about 0.0186; left from 0 comes out
// just under 2 pi. Up alone yields a direction, which would turn the car in free steering but must
// leave it alone here.
INSTANTIATE_TEST_SUITE_P(
    Tuna, HandleSteeringTest,
    ::testing::Values(HandleCase{"RightTurnsClockwise", false, true, false, 1.0, 1.0 + kTunaTurn},
                      HandleCase{"LeftTurnsAnticlockwise", true, false, false, 1.0, 1.0 - kTunaTurn},
                      HandleCase{"RightPastFullTurnWraps", false, true, false, 2 * kPi - 0.01, kTunaTurn - 0.01},
                      HandleCase{"LeftBelowZeroWraps", true, false, false, 0.0, 2 * kPi - kTunaTurn},
                      HandleCase{"UpGivesDirectionButNoTurn", false, false, true, 1.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, ModesAreStoredPerRacer) {
    EXPECT_TRUE(car->IsFreeSteering());
    EXPECT_EQ(car->SetFreeSteering(false), 0);
    EXPECT_FALSE(car->IsFreeSteering());
}
}  // namespace
