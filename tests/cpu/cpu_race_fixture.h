#pragma once
// The game headless in a sandbox, with races stepped straight through the race
// update on a clock of 60 frames a second, seats driven by the computer or by
// scripted player controls.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "menu/scene_state.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

struct SeatSetup {
    int sushi = NoSushi;
    SeatDriver driver = SeatDriver::Player;
};

struct RaceRun {
    bool reachedResults = false;
    int frames = 0;
    int longestStand[kSeatCount] = {};  // most frames in a row a racer stood (not spinning) after the start
    int finishFrame[kSeatCount] = {-1, -1, -1, -1};
};

class CpuRaceTest : public ::testing::Test {
public:
    // One frame with no player controls.
    void StepOnce() { Step(); }

protected:
    void SetUp() override;
    void TearDown() override;

    // Puts racers on the seats of the current course.
    void Seat(const std::vector<SeatSetup>& seats);
    // Replaces course 0 with the given layout and selects it.
    void UseCourse(CourseData layout);
    // StartRace and the countdown state, as the race set-up frame does.
    void BeginRace();
    // One frame; `players` may fill in the players' controls first.
    void Step(const std::function<void(RaceInputFrame&)>& players = {});
    // Steps until the results (or maxFrames), watching for racers that stand.
    RaceRun RunToResults(int maxFrames, const std::function<void(RaceInputFrame&)>& players = {});

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    int frame = 0;
};

// Racers standing this long (two seconds) count as stuck.
constexpr int kStuckFrames = 120;
