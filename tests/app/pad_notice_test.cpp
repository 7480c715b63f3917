// "パッドN 接続" / "パッドN 切断" at the foot of every screen for three seconds.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game.h"
#include "app/pad_notices.h"
#include "platform/call_log.h"
#include "support/headless_game.h"
#include "support/sandbox.h"
#include "support/virtual_pad.h"

namespace {
bool Drew(const std::vector<LoggedCall>& calls, const std::string& text) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const LoggedCall& call) { return call.name == "DrawTextWithFont" && call.text == text; });
}
}  // namespace

TEST(PadNotice, PluggingAndUnpluggingShowForThreeSeconds) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    EXPECT_TRUE(CurrentPadNotices().Texts().empty());
    {
        VirtualPad first;
        VirtualPad second;
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CurrentPadNotices().Texts(), (std::vector<std::string>{"パッド1 接続", "パッド2 接続"}));
        EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 接続"));
        game.RunFrames(179);
        EXPECT_EQ(CurrentPadNotices().Texts().size(), 2u);
        ASSERT_TRUE(game.Frame());
        EXPECT_TRUE(CurrentPadNotices().Texts().empty()) << "gone after three seconds";
        EXPECT_FALSE(Drew(game.LastFrameCalls(), "パッド2 接続"));
        second.Unplug();
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CurrentPadNotices().Texts(), std::vector<std::string>{"パッド2 切断"});
        EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 切断"));
    }
    game.Stop();
}
