#pragma once
// Races run headless from scripted input frames: the real courses, the real
// racers, no window and no sound device.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "race/course.h"
#include "race/item.h"
#include "race/race_input.h"
#include "support/headless_game.h"
#include "support/random_race_input.h"
#include "support/sandbox.h"


class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Course, laps and sushi per seat (-1 empty), fresh racers on the grid,
    // then the race's start with the given seed: the state after RaceSetup's
    // StartRace, before its first step.
    void StartRace(int courseIndex, std::uint32_t laps, const std::vector<int>& sushi, std::uint32_t seed,
                   const std::vector<SeatDriver>& drivers = {});
    // Steps the race on each frame (drawing after each when asked) and returns
    // the state hash after every step; stops early when the race is over.
    std::vector<std::uint64_t> Run(const std::vector<RaceInputFrame>& frames, bool draw = false);

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    CItem* items = nullptr;
};
