// Started with an English locale, the game writes no Japanese on any screen:
// title, course, sushi, race with its panels and pause, results, key
// configuration and options; started with a Japanese one, the same walk
// writes the Japanese texts as ever.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input/input_action.h"
#include "media/game_options.h"
#include "menu/scene_state.h"
#include "platform/call_log.h"
#include "platform/text/catalogue.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/locale_setting.h"
#include "support/sandbox.h"

namespace {
// Kana, kanji and full-width forms; the language's own name "日本語" on the
// options page is the one Japanese word an English player sees.
bool HasJapanese(std::string text) {
    for (std::size_t at; (at = text.find("日本語")) != std::string::npos;) text.erase(at, 9);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == 3 && i + 2 < text.size()) {
            const unsigned point = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            // Japanese punctuation, kana and kanji; not the full-width space
            // the star rows are padded with.
            const bool kanaOrKanji = (point >= 0x3001 && point <= 0x30FF) || (point >= 0x4E00 && point <= 0x9FFF);
            // Full-width letters; not signs such as "＼" (the ろ key's name).
            const bool fullWidthLetter = (point >= 0xFF21 && point <= 0xFF3A) || (point >= 0xFF41 && point <= 0xFF5A);
            if (kanaOrKanji || fullWidthLetter) return true;
        }
        i += length;
    }
    return false;
}

// Walks every screen, collecting the texts drawn on each frame.
std::set<std::string> TextsOfEveryScreen(HeadlessGame& game) {
    std::set<std::string> texts;
    const auto frame = [&] {
        game.Frame();
        for (const LoggedCall& call : game.LastFrameCalls())
            if (call.name == "DrawTextWithFont") texts.insert(call.text);
    };
    const auto tap = [&](int key) {
        game.Hold(key);
        frame();
        game.Release(key);
        frame();
    };
    frame();
    CurrentGameOptions().hints = true;  // the hints too
    frame();
    tap(kKeyEnter);  // the course page
    frame();
    tap(kKeyDown);
    tap(kKeyDown);
    tap(kKeyEnter);  // the sushi page
    frame();
    tap(kKeyUp);
    tap(kKeyEnter);  // the race
    for (int i = 0; i < 30; ++i) frame();
    tap(kKeyP);  // paused in the countdown
    tap(kKeyBackSpace);
    for (int i = 0; i < 200; ++i) frame();
    tap(kKeyP);  // and in the race
    tap(kKeyBackSpace);
    CCourse* course = CCourse::GetInstance();
    course->race.totalTime[0] = 83456;
    sceneState = ResultSetup;  // the results of what has been raced
    for (int i = 0; i < 3; ++i) frame();
    tap(kKeyEnter);  // back to the course page
    tap(kKeyBackSpace);  // the title
    frame();
    tap(kKeyDown);
    tap(kKeyEnter);  // the key configuration
    frame();
    tap(kKeyBackSpace);
    frame();
    tap(kKeyDown);
    tap(kKeyDown);
    tap(kKeyEnter);  // the options
    frame();
    return texts;
}
}  // namespace

TEST(Languages, AnEnglishLocaleShowsNoJapaneseOnAnyScreen) {
    LocaleSetting locale("en_US.UTF-8");
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    ASSERT_EQ(CurrentLanguage(), Language::English);
    const std::set<std::string> texts = TextsOfEveryScreen(game);
    for (const char* seen : {"Start", "Choose a Course", "Choose Your Sushi", "Paused", "Lap", "Results", "1st",
                             "Controls", "Options", "F11 / Alt+Enter: fullscreen"})
        EXPECT_TRUE(texts.count(seen)) << "the walk missed \"" << seen << "\"";
    for (const std::string& text : texts) EXPECT_FALSE(HasJapanese(text)) << text;
    CurrentGameOptions() = GameOptions{};
    UseLanguage(Language::Japanese);
}

TEST(Languages, AJapaneseLocaleShowsTheJapaneseTexts) {
    LocaleSetting locale("ja_JP.UTF-8");
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    const std::set<std::string> texts = TextsOfEveryScreen(game);
    for (const char* seen : {"ゲーム開始", "コース選択", "寿司選択", "ポーズ", "周目", "リザルト", "1位",
                             "キーコンフィグ", "オプション"})
        EXPECT_TRUE(texts.count(seen)) << "the walk missed \"" << seen << "\"";
    CurrentGameOptions() = GameOptions{};
}
