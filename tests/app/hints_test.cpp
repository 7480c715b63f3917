// Hints name player 1's own keys or pad buttons where they are needed, and
// only while the options show hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/hints.h"
#include "app/replay_session.h"
#include "input/input.h"
#include "media/game_options.h"
#include "menu/scene_state.h"
#include "platform/call_log.h"
#include "platform/text/catalogue.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"
#include "support/virtual_pad.h"

namespace {

// Sets up a started game that has already run one frame, so CInput and CCourse exist when their
// pointers are taken. The sandbox is declared before the game, so it is built first and destroyed
// last.
struct HintsTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        game.Frame();
        input = CInput::GetInstance();
        course = CCourse::GetInstance();
    }
    // The options are global and outlive the fixture, so a test that changed them would otherwise
    // leak its setting into the next one.
    void TearDown() override { CurrentGameOptions() = GameOptions{}; }
    std::string Hint(int scene, bool paused = false) {
        // The scene is set directly and no frame follows, so the hint is worked out without
        // running that scene's own set-up.
        sceneState = scene;
        return HintOfTheScene(input, course, paused);
    }
    Sandbox sandbox;
    HeadlessGame game;
    CInput* input = nullptr;
    CCourse* course = nullptr;
};
}  // namespace

TEST_F(HintsTest, EachSceneNamesPlayerOnesOwnKeyOrButton) {
    CurrentGameOptions().hints = true;
    const struct {
        const char* name;
        int scene;
        bool pad;
        bool pBoundByPlayer2;
        const char* hint;
    } cases[] = {
        {"title", Title, false, false, "F11 / Alt+Enter：フルスクリーン"},
        {"title, on a pad", Title, true, false, "F11 / Alt+Enter：フルスクリーン"},
        {"countdown", RaceCountdown, false, false, "P：ポーズ"},
        {"countdown, P driven with", RaceCountdown, false, true, "PauseBreak：ポーズ"},
        {"countdown, on a pad", RaceCountdown, true, false, "ボタン12：ポーズ"},
        // No race run yet: nothing to watch again.
        {"results", Result, false, false, ""},
        {"course page", CourseSelect, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Device and binding are both set on every pass, because the cases share one CInput and
        // would otherwise inherit the previous row's state.
        input->SetDevice(0, c.pad ? Pad : Keyboard);
        input->SetBinding(1, Accelerate, c.pBoundByPlayer2 ? kKeyP : 0x2F);
        EXPECT_EQ(Hint(c.scene), c.hint);
    }
    input->SetDevice(0, Keyboard);
    EXPECT_EQ(ResultsReplayKeyName(), "R");
    input->SetDevice(0, Pad);
    EXPECT_EQ(ResultsReplayKeyName(), "ボタン4");
}

TEST_F(HintsTest, NoPauseHintOncePausedOrRacingAndNoneWhenHintsAreOff) {
    CurrentGameOptions().hints = true;
    EXPECT_EQ(Hint(RaceCountdown, true), "");
    course->race.phase = RacePhase::Racing;
    EXPECT_EQ(Hint(RaceCountdown), "");
    // Back to the phase that does give a hint, so that the empty strings below come from the
    // option and not from the race.
    course->race.phase = RacePhase::Countdown;
    CurrentGameOptions().hints = false;
    for (int scene : {Title, RaceCountdown, Result}) EXPECT_EQ(Hint(scene), "") << scene;
    // Left to the game, hints show in English only: the Japanese screens stay as they were.
    CurrentGameOptions().hints.reset();
    EXPECT_EQ(Hint(Title), "");
    ASSERT_TRUE(UseLanguage(Language::English));
    EXPECT_EQ(Hint(Title), "F11 / Alt+Enter: fullscreen");
    // The language is global too and TearDown does not restore it, so the test puts Japanese back
    // itself.
    UseLanguage(Language::Japanese);
}

TEST_F(HintsTest, TheTitlePageDrawsItsHintWhenHintsAreOnAndNoNoticeIsShown) {
    // Looks at the calls of the last frame alone, so a frame must run between a change and the
    // next check.
    const auto hintDrawn = [&] {
        const auto& calls = game.LastFrameCalls();
        return std::any_of(calls.begin(), calls.end(), [](const LoggedCall& call) {
            return call.name == "DrawTextWithFont" && call.text == "F11 / Alt+Enter：フルスクリーン";
        });
    };
    game.Frame();
    ASSERT_EQ(sceneState, Title);
    EXPECT_FALSE(hintDrawn());
    CurrentGameOptions().hints = true;
    game.Frame();
    EXPECT_TRUE(hintDrawn());
    // A pad's notice at the foot of the screen: the hint gives way to it.
    VirtualPad pad;
    game.Frame();
    EXPECT_FALSE(hintDrawn());
    // The notice appeared in the frame just run and lasts 180 frames. After 181 more it is gone,
    // and the last frame drawn has room for the hint again.
    game.RunFrames(3 * 60 + 1);
    EXPECT_TRUE(hintDrawn());
}
