// Start-up of the course service, choosing the course, filling the seats.
#include <gtest/gtest.h>

#include "menu/scene_state.h"
#include "input/input.h"
#include "platform/devices/input_devices.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
// Starts the whole headless game for each test and works on the course service it sets up. The
// tests cover the state after start-up, choosing a course, placing and removing racers, and a race
// on an empty course. Choosing a course sizes the lap and gate tables from the current lap count
// and that course's gates, so both must be set beforehand.
class SeatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
    }

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
};

TEST_F(SeatsTest, StartUpPutsFreeSteeringTunaOnEverySeatOfTheFirstCourse) {
    EXPECT_EQ(course->race.courseIndex, 0);
    EXPECT_EQ(course->race.lapCount, 7u);
    EXPECT_GT(course->courses[0].gateCount, 0);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "5999999\n5999999\n5999999\n");
    for (int seat = 0; seat < kSeatCount; ++seat) {
        ASSERT_NE(course->cars[seat], nullptr);
        EXPECT_EQ(course->race.sushiType[seat], Tuna);
        EXPECT_TRUE(course->IsSeatFreeSteering(seat));
        EXPECT_EQ(course->race.lap[seat], 1u);
        EXPECT_EQ(course->cars[seat]->state.position.x, course->courses[0].startPosition[seat].x);
        EXPECT_EQ(course->cars[seat]->state.heading, course->courses[0].startHeading[seat]);
        EXPECT_EQ(course->race.gatesPassed[seat].size(), static_cast<std::size_t>(course->courses[0].gateCount));
        EXPECT_EQ(course->race.lapTimes[seat].size(), 7u);
    }
    // Both seats hold the same kind of racer, but each must have a model handle of its own.
    EXPECT_NE(course->cars[0]->modelHandle, course->cars[1]->modelHandle);
}

TEST_F(SeatsTest, SelectCourseSizesTheLapTablesAndRefusesOtherIndices) {
    course->race.lapCount = 3;
    ASSERT_EQ(course->SelectCourse(2), 0);
    EXPECT_EQ(course->race.courseIndex, 2);
    EXPECT_EQ(course->race.lapTimes[1].size(), 3u);
    EXPECT_EQ(course->race.gatesPassed[1].size(), static_cast<std::size_t>(course->courses[2].gateCount));
    // Indices run from 0, so the count itself is the first one refused. Neither refusal may
    // disturb the course chosen before, which is still 2.
    EXPECT_EQ(course->SelectCourse(course->CourseCount()), -1) << "past the list";
    EXPECT_EQ(course->SelectCourse(-1), -1);
    EXPECT_EQ(course->race.courseIndex, 2);
}

TEST_F(SeatsTest, SetRacerReplacesTheRacerAtTheStartOfTheCurrentCourse) {
    ASSERT_EQ(course->SelectCourse(1), 0);
    // Moves the old racer off its start, so the check below fails if the new one inherits its
    // position.
    course->cars[2]->state.position = {123.0, 0.0, 45.0};
    ASSERT_EQ(course->SetRacer(Squid, 2), 0);
    EXPECT_EQ(course->race.sushiType[2], Squid);
    EXPECT_EQ(course->cars[2]->state.position.x, course->courses[1].startPosition[2].x);
    EXPECT_EQ(course->cars[2]->state.position.z, course->courses[1].startPosition[2].z);
    EXPECT_EQ(course->cars[2]->topSpeed, 7.5);

    course->cars[2]->SetFreeSteering(false);
    EXPECT_FALSE(course->IsSeatFreeSteering(2));
    ASSERT_EQ(course->SetRacer(NoSushi, 2), 0);
    EXPECT_EQ(course->cars[2], nullptr);
    EXPECT_EQ(course->race.sushiType[2], NoSushi);
    // Steering was switched off just above, yet an empty seat counts as free steering again.
    EXPECT_TRUE(course->IsSeatFreeSteering(2));
    EXPECT_EQ(course->SetRacer(NoSushi, 2), 0);  // already empty
}

TEST_F(SeatsTest, SetRacerRefusesUnknownSeatsAndTypes) {
    // The seat is checked even when the call would only empty it. Types 0 to 3 are valid, so 4 is
    // the first past the end.
    for (auto [sushi, seat] : {std::pair<int, int>{Tuna, 4}, {Tuna, -1}, {NoSushi, 4}, {4, 0}, {-2, 0}}) {
        EXPECT_EQ(course->SetRacer(sushi, seat), -1) << sushi << " on " << seat;
    }
    EXPECT_EQ(course->race.sushiType[0], Tuna);
    EXPECT_TRUE(course->IsSeatFreeSteering(9));
}

TEST_F(SeatsTest, ARaceRunsOnACourseWithoutGatesStartsOrItemAreas) {
    // Has to precede SelectCourse, which reads the gate count to size the tables.
    course->courses[1] = CourseData{};
    ASSERT_EQ(course->SelectCourse(1), 0);
    for (int seat = 0; seat < kSeatCount; ++seat) ASSERT_EQ(course->SetRacer(seat, seat), 0);
    EXPECT_EQ(course->cars[3]->state.position.x, 0.0);  // every start at the origin
    EXPECT_EQ(course->cars[3]->state.heading, 0.0);
    const CInput* input = CInput::GetInstance();
    for (int action : {Accelerate, Up}) SetScriptedKey(input->keyBindings[0][action], true);
    sceneState = RaceSetup;
    for (int frame = 0; frame < 600; ++frame) ASSERT_TRUE(game.Frame());
    ClearScriptedKeys();
    EXPECT_GT(VectorLengthD(course->cars[0]->state.velocity), 1.0);
    EXPECT_EQ(sceneState, Racing);
    // With no gates to pass, 600 frames of driving must not complete a lap.
    EXPECT_EQ(course->race.lap[0], 1u);
}
}  // namespace
