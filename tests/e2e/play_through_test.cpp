// The whole game played headless through its menus with scripted keys, as two
// players would: title, course and laps, sushi, a one-lap race to the finish,
// the results, back to the course page, and Escape.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu/scene_state.h"
#include "autopilot.h"
#include "input/input_action.h"
#include "menu/menu.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
constexpr const char* kDefaultBindings =
    "0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2";

void TapTimes(HeadlessGame& game, int key, int times) {
    for (int i = 0; i < times; ++i) game.Tap(key);
}
}  // namespace

TEST(PlayThrough, TwoPlayersRaceOneLapAndSeeTheirRanking) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    ASSERT_EQ(sceneState, Title);
    const CMenu* menu = CMenu::GetInstance();
    CCourse* course = CCourse::GetInstance();

    game.Tap(kKeyEnter);  // "ゲーム開始"
    game.Frame();
    ASSERT_EQ(sceneState, CourseSelect);
    game.Tap(kKeyRight);  // "← 富士 →"
    EXPECT_EQ(menu->EntryText(6), "← 富士 →");
    game.Tap(kKeyDown);
    TapTimes(game, kKeyLeft, 6);  // 7 laps down to 1
    EXPECT_EQ(menu->EntryText(7), "← 1 →");
    game.Tap(kKeyDown);
    game.Tap(kKeyEnter);  // "寿司の選択へ"
    game.Frame();
    ASSERT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(course->race.courseIndex, 1);
    EXPECT_EQ(course->race.lapCount, 1u);

    // Seats 3 and 4 step from tuna round to "なし"; seat 2 takes a salmon.
    TapTimes(game, kKeyRight, 2);
    TapTimes(game, kKeyEnter, 4);
    game.Tap(kKeyRight);
    TapTimes(game, kKeyEnter, 4);
    TapTimes(game, kKeyLeft, 2);
    game.Tap(kKeyEnter);
    EXPECT_EQ(menu->EntryText(32 + 1), "サーモン");
    game.Tap(kKeyUp);  // "ゲーム開始"
    game.Hold(kKeyEnter);
    game.Frame();
    game.Release(kKeyEnter);
    ASSERT_EQ(sceneState, RaceSetup);
    EXPECT_EQ(course->race.sushiType[0], Tuna);
    EXPECT_EQ(course->race.sushiType[1], Salmon);
    EXPECT_EQ(course->race.sushiType[2], NoSushi);
    EXPECT_EQ(course->race.sushiType[3], NoSushi);

    int frames = 0;
    while (sceneState != ResultSetup && frames < 60 * 120) {
        SteerSeatWithAutopilot(0);
        SteerSeatWithAutopilot(1);
        ASSERT_TRUE(game.Frame());
        ++frames;
    }
    ReleaseAutopilotPads();
    ASSERT_EQ(sceneState, ResultSetup) << "the race did not end within two minutes";
    game.Frame();
    ASSERT_EQ(sceneState, Result);

    // The faster player is ranked first; the empty seats come last with no time.
    const int first = course->race.totalTime[0] <= course->race.totalTime[1] ? 0 : 1;
    EXPECT_EQ(menu->EntryText(10), "プレイヤー" + std::to_string(first + 1));
    EXPECT_EQ(menu->EntryText(11), "プレイヤー" + std::to_string(2 - first));
    EXPECT_EQ(menu->EntryText(12), "プレイヤー3");
    EXPECT_EQ(menu->EntryText(21), "99'59\"999");
    const int bestLap = std::min(course->race.lapTimes[0][0], course->race.lapTimes[1][0]);
    EXPECT_LT(bestLap, NoTime);

    game.Tap(kKeyEnter);  // "コース選択へ戻る"
    game.Frame();
    EXPECT_EQ(sceneState, CourseSelect);
    game.Hold(kKeyEscape);
    EXPECT_FALSE(game.Frame());
    game.Stop();

    EXPECT_EQ(sandbox.ReadFile("Data/Course/BestLap.dat"), "5999999\n" + std::to_string(bestLap) + "\n5999999\n");
    EXPECT_EQ(sandbox.ReadFile("Data/Config/KeyConfig.cfg"), kDefaultBindings);
}
