// Race time counts only time the game was running: not the time its window
// was inactive (the game halts then).
#include <SDL.h>

#include "platform/system.h"
#include "race_fixture.h"

namespace {
void PushFocusEvent(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
}

// Takes the focus from the window at the next frame and gives it back after
// `awayMs` of the clock; the game halts in between.
class FocusAway {
public:
    explicit FocusAway(int awayMs) {
        SetMessageHook([this, awayMs] {
            if (lostAt_ < 0) {
                lostAt_ = NowMilliseconds();
                PushFocusEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            } else if (!back_ && NowMilliseconds() - lostAt_ >= awayMs) {
                back_ = true;
                PushFocusEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            }
        });
    }
    ~FocusAway() { SetMessageHook(nullptr); }
    FocusAway(const FocusAway&) = delete;
    FocusAway& operator=(const FocusAway&) = delete;

private:
    int lostAt_ = -1;
    bool back_ = false;
};
}  // namespace

TEST_F(RaceTest, TimeAwayFromTheWindowIsNotRaceTime) {
    BeginRace();
    RunCountdown();
    game.RunFrames(30);
    const int raceTimeBefore = course->race.raceTime;
    const int clockBefore = NowMilliseconds();
    {
        FocusAway away(5000);
        ASSERT_TRUE(game.Frame());
    }
    EXPECT_GE(NowMilliseconds() - clockBefore, 5000) << "the game stood halted";
    EXPECT_GE(HaltedMilliseconds(), 5000);
    EXPECT_LE(course->race.raceTime - raceTimeBefore, 17) << "one frame of race time, not the time away";
    EXPECT_GT(course->race.raceTime, raceTimeBefore);

    // A lap completed after the halt is timed without it.
    CompleteLap(0);
    ASSERT_TRUE(game.Frame());
    EXPECT_LE(course->race.lapTimes[0][0], 151 * 17);
}
