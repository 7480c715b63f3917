#pragma once
// A whole game run headless in a sandbox, standing on a plain test layout of
// the first course: no walls or rough ground, three gates far from the grid,
// one item area. Tests put racers on seats, start the race and step frames.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "menu/scene_state.h"
#include "media/music.h"
#include "platform/call_log.h"
#include "race/course.h"
#include "race/item.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

// Where the racer of a seat stands on the test layout.
VectorD GridPosition(int seat);

class RaceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Tuna on the given seats, the other seats empty.
    void Seat(std::initializer_list<int> seats);
    // The RaceSetup frame, as the sushi page starts a race.
    void BeginRace();
    // Frames until the race state is Racing (the countdown's 120 frames).
    void RunCountdown();
    void CompleteLap(int seat);
    Car& CarOf(int seat) { return *course->cars[seat]; }

    // PlaySoundHandle calls of an effect slot in the last frame.
    int SoundsPlayed(int slot) const;
    // The effect slots played in the last frame, in order.
    std::vector<int> SoundSlotsPlayed() const;

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    CItem* items = nullptr;
};

// Calls of one name among a list of logged calls.
std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& name);

// Answers the game's random draws from a script and records what was asked.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::vector<int> answers);
    ~ScriptedRandom();
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    const std::vector<int>& Asked() const { return asked_; }

private:
    std::vector<int> answers_;
    std::vector<int> asked_;
};
