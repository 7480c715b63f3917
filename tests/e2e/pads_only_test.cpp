// The whole game played with two pads and nothing else: both players switch
// to their pads on the key configuration page, then title, course and laps,
// sushi, a one-lap race with a pause in it, the results, back to the course
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/game.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "input/input.h"
#include "menu/menu.h"
#include "race/course.h"
#include "race/race_pause.h"
#include "support/headless_game.h"
#include "support/sandbox.h"
#include "support/virtual_pad.h"

namespace {
// Presses a button for one frame and lets go for one.
void Press(HeadlessGame& game, VirtualPad& pad, SDL_GameControllerButton button, int times = 1) {
    for (int i = 0; i < times; ++i) {
        pad.Button(button, true);
        game.Frame();
        pad.Button(button, false);
        game.Frame();
    }
}

// The autopilot's stick and buttons, given to a virtual pad.
void Drive(VirtualPad& pad, int seat) {
    const PadState wanted = AutopilotPad(seat);
    pad.Stick(wanted.x * 32767 / 1000, wanted.y * 32767 / 1000);
    pad.Button(SDL_CONTROLLER_BUTTON_A, wanted.buttons[PadSouth] != 0);
    pad.Button(SDL_CONTROLLER_BUTTON_B, wanted.buttons[PadEast] != 0);
}
}  // namespace

TEST(PadsOnly, TwoPlayersGoFromTheTitleThroughARaceToTheResults) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    VirtualPad one, two;
    ASSERT_TRUE(one.Plugged()) << SDL_GetError();
    game.RunFrames(2);
    ASSERT_EQ(sceneState, Title);
    const CMenu* menu = CMenu::GetInstance();
    CCourse* course = CCourse::GetInstance();
    const CInput* input = CInput::GetInstance();

    // Key configuration: player 1 and player 2 take their pads.
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(game, one, SDL_CONTROLLER_BUTTON_A);
    game.Frame();
    ASSERT_EQ(sceneState, KeyConfig);
    Press(game, two, SDL_CONTROLLER_BUTTON_A);  // player 1's device
    game.Frame();
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Press(game, one, SDL_CONTROLLER_BUTTON_A);  // player 2's device
    game.Frame();
    EXPECT_EQ(input->GetDevice(0), Pad);
    EXPECT_EQ(input->GetDevice(1), Pad);
    Press(game, two, SDL_CONTROLLER_BUTTON_B);  // back to the title
    game.Frame();
    ASSERT_EQ(sceneState, Title);

    Press(game, one, SDL_CONTROLLER_BUTTON_A);  // "ゲーム開始"
    game.Frame();
    ASSERT_EQ(sceneState, CourseSelect);
    Press(game, two, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(menu->EntryText(6), "← 富士 →");
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 6);
    EXPECT_EQ(menu->EntryText(7), "← 1 →");
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(game, one, SDL_CONTROLLER_BUTTON_A);  // "寿司の選択へ"
    game.Frame();
    ASSERT_EQ(sceneState, SushiSelect);

    // Seats 3 and 4 step round to "なし"; seat 2 takes a salmon.
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2);
    Press(game, one, SDL_CONTROLLER_BUTTON_A, 4);
    Press(game, two, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Press(game, two, SDL_CONTROLLER_BUTTON_A, 4);
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2);
    Press(game, one, SDL_CONTROLLER_BUTTON_A);
    Press(game, one, SDL_CONTROLLER_BUTTON_DPAD_UP);  // "ゲーム開始"
    one.Button(SDL_CONTROLLER_BUTTON_A, true);
    game.Frame();
    one.Button(SDL_CONTROLLER_BUTTON_A, false);
    ASSERT_EQ(sceneState, RaceSetup);
    EXPECT_EQ(course->race.sushiType[1], Salmon);
    EXPECT_EQ(course->race.sushiType[2], NoSushi);
    EXPECT_EQ(course->race.sushiType[3], NoSushi);

    int frames = 0;
    bool paused = false;
    while (sceneState != ResultSetup && frames < 60 * 120) {
        Drive(one, 0);
        Drive(two, 1);
        // Half a second into the race, player 2 pauses and goes on again.
        if (frames == 150) two.Button(SDL_CONTROLLER_BUTTON_START, true);
        if (frames == 151) two.Button(SDL_CONTROLLER_BUTTON_START, false);
        if (frames == 160) two.Button(SDL_CONTROLLER_BUTTON_START, true);
        if (frames == 161) two.Button(SDL_CONTROLLER_BUTTON_START, false);
        ASSERT_TRUE(game.Frame());
        paused |= CurrentRacePause().IsPaused();
        ++frames;
    }
    ASSERT_EQ(sceneState, ResultSetup) << "the race did not end within two minutes";
    EXPECT_TRUE(paused);
    one.LetGo();
    two.LetGo();
    game.Frame();
    ASSERT_EQ(sceneState, Result);
    const int first = course->race.totalTime[0] <= course->race.totalTime[1] ? 0 : 1;
    EXPECT_EQ(menu->EntryText(10), "プレイヤー" + std::to_string(first + 1));
    EXPECT_LT(std::min(course->race.lapTimes[0][0], course->race.lapTimes[1][0]), NoTime);

    Press(game, two, SDL_CONTROLLER_BUTTON_A);  // "コース選択へ戻る"
    game.Frame();
    EXPECT_EQ(sceneState, CourseSelect);
    game.Stop();
    EXPECT_EQ(sandbox.ReadFile("Data/Config/KeyConfig.cfg"),
              "1 44 45 17 31 30 32 1 2\n1 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2");
}
