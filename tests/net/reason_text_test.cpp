// Why a network game was refused or ended, shown in one language: the
// reasons as the network writes them, through the catalogue.
#include <gtest/gtest.h>

#include "net/reason_text.h"
#include "platform/text/catalogue.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

// Runs a table of refusal reasons through ShownReason, first with Japanese in use and then
// English, and compares the whole text each time. The language is set apart from the call, so each
// comparison depends on the UseLanguage just before it.
TEST(ReasonText, EachKnownReasonIsShownWithItsValuesAndAnUnknownOneAsItCame) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    // A reason may hold several parts joined by "; ". One unknown part keeps the whole text as it
    // came, even beside a known one, and so does a course part without its number.
    const struct {
        // "here" is the side that wrote the reason: 1.1.0 here is shown as the host's version,
        // 1.2.0 there as this machine's.
        const char* reason;
        const char* japanese;
        const char* english;
    } cases[] = {
        {"the host left the game", "ホストがゲームを抜けました", "the host left the game"},
        {"the host has not been heard from for 10 seconds", "ホストからの応答が10秒間ありません",
         "the host has not been heard from for 10 seconds"},
        {"this machine was stopped for 12 seconds, longer than the host waits for a machine",
         "この機械が12秒間止まり、ホストが待てる時間を過ぎました",
         "this machine was stopped for 12 seconds, longer than the host waits for a machine"},
        {"the game is full (4 machines)", "満員です（4台）", "the game is full (4 machines)"},
        // Its own "; " does not split it.
        {"a race is running; join again when it is over", "レース中です。終わってから参加してください",
         "a race is running; join again when it is over"},
        {"game version 1.1.0 here, 1.2.0 there; course 2 file differs",
         "ゲームのバージョンが違います（ホスト1.1.0、この機械1.2.0）、コース2のファイルが違います",
         "the game versions differ (the host has 1.1.0, this machine 1.2.0); course 2's file differs from the host's"},
        // From another version of the game: as it came, whole.
        {"the moon is in the way", "the moon is in the way", "the moon is in the way"},
        {"course 1 file differs; the moon is in the way", "course 1 file differs; the moon is in the way",
         "course 1 file differs; the moon is in the way"},
        {"course  file differs", "course  file differs", "course  file differs"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, as all rows share the same checks.
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(UseLanguage(Language::Japanese));
        EXPECT_EQ(ShownReason(c.reason), c.japanese);
        ASSERT_TRUE(UseLanguage(Language::English));
        EXPECT_EQ(ShownReason(c.reason), c.english);
    }
    // The loop ends with English in use.
    UseLanguage(Language::Japanese);
}
