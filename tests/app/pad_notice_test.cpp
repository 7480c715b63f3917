// "パッドN 接続" / "パッドN 切断" at the foot of every screen for three seconds.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game.h"
#include "app/pad_notices.h"
#include "media/font.h"
#include "platform/call_log.h"
#include "support/headless_game.h"
#include "support/sandbox.h"
#include "support/virtual_pad.h"

namespace {
// The text must match a single draw call exactly, so this suits short notices; one wrapped over
// several lines would not be found.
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
        // The pads live in an inner block, so both are destroyed while the game is still running,
        // before Stop.
        VirtualPad first;
        VirtualPad second;
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CurrentPadNotices().Texts(), (std::vector<std::string>{"パッド1 接続", "パッド2 接続"}));
        EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 接続"));
        // The frame that noticed the pads counts as the first of 180, three seconds at 60 frames a
        // second. These 179 bring it to the last frame that still shows the news, and the next
        // frame clears it.
        game.RunFrames(179);
        EXPECT_EQ(CurrentPadNotices().Texts().size(), 2u);
        ASSERT_TRUE(game.Frame());
        EXPECT_TRUE(CurrentPadNotices().Texts().empty()) << "gone after three seconds";
        EXPECT_FALSE(Drew(game.LastFrameCalls(), "パッド2 接続"));
        // The connection news has expired by now, so the list should hold the unplugging alone.
        second.Unplug();
        ASSERT_TRUE(game.Frame());
        EXPECT_EQ(CurrentPadNotices().Texts(), std::vector<std::string>{"パッド2 切断"});
        EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 切断"));
    }
    game.Stop();
}

// News as long as a sentence can be stays within the menus' gold frame
// (inner line x = 18..942, foot at y = 570), on as many lines as it takes.
TEST(PadNotice, NewsStaysInsideTheFrameOnAsManyLinesAsItTakes) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    game.RunFrames(1);
    const std::string sentence = "マシン3「third machine」は同期がずれ、フレーム59でレースを外れました。COMが代わりに走ります";
    const struct {
        const char* what;
        std::vector<std::string> news;
    } cases[] = {
        {"one short line", {"パッド1 接続"}},
        {"a sentence wider than the frame", {sentence}},
        {"two sentences", {sentence, sentence + sentence}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PadNotices notices;
        for (const std::string& text : c.news) notices.Show(text);
        // Drops the calls of the game's own frame and of the previous case, so that what is read
        // below comes from this one Draw.
        ClearCallLog();
        notices.Draw(CFont::GetInstance());
        std::string drawn;
        for (const LoggedCall& call : CurrentFrameCalls()) {
            if (call.name == "DrawTextWithFont") drawn += call.text;
            // The rectangles must keep to x = 20..940, two pixels inside the frame's inner line on
            // both sides, and end above y = 570.
            if (call.name != "DrawRectangle") continue;
            EXPECT_GE(call.args[0], 20);
            EXPECT_LE(call.args[2], 940);
            EXPECT_LT(call.args[3], 570) << "above the frame's foot";
        }
        std::string said;
        for (const std::string& text : c.news) said += text;
        // A line break may swallow or move a space, as in "third machine", so spaces are removed
        // from both strings before they are compared.
        std::erase(drawn, ' ');
        std::erase(said, ' ');
        // A single piece of news must be drawn complete and once. With two long sentences the test
        // asks just that something is drawn and that it stays inside the frame.
        if (c.news.size() < 2) {
            EXPECT_EQ(drawn, said) << "said whole";
        }
        EXPECT_FALSE(drawn.empty());
    }
    game.Stop();
}
