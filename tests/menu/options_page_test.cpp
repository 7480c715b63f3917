// Options.cfg and the options page: language, volumes, window, hints; each
// change applies at once and is kept; a damaged file gives the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "input/input.h"
#include "input/key_names.h"
#include "media/game_options.h"
#include "media/music.h"
#include "menu/menu.h"
#include "menu/scene_state.h"
#include "platform/call_log.h"
#include "platform/system.h"
#include "platform/text/catalogue.h"
#include "support/headless_game.h"
#include "support/locale_setting.h"
#include "support/sandbox.h"

namespace {
// An index into the menu's entries, not a number of steps: the title's cursor starts on 2, and two
// Downs land on 5.
constexpr int kTitleOptionsEntry = 5;
constexpr int kLanguageValue = 7, kMusicValue = 8, kEffectsValue = 9, kDisplayValue = 10, kHintsValue = 11;

// The game's volume of a slot at 100 %, as the game was mixed.
constexpr int kMenuMusicVolume = 180, kMoveSoundVolume = 150;

// The game in a sandbox that may hold an Options.cfg before it starts.
struct OptionsGame {
    // The file has to be there before Start, since the options are read as the game starts.
    explicit OptionsGame(const std::optional<std::string>& optionsFile = std::nullopt) {
        if (optionsFile) sandbox.WriteFile(kOptionsPath, *optionsFile);
    }
    // Also serves for a second start after game.Stop() in the same sandbox, which then reads what
    // the first run saved. The one frame brings up the title page; menu is null until a start has
    // succeeded and is fetched anew by each.
    bool Start() {
        if (!game.Start() || !game.Frame()) return false;
        menu = CMenu::GetInstance();
        return true;
    }
    // Needs the title page as Start leaves it. A failed ASSERT returns from this helper only, so
    // the calling test goes on with its next line.
    void OpenOptions() {
        game.Tap(kKeyDown);
        game.Tap(kKeyDown);
        ASSERT_EQ(menu->cursor, kTitleOptionsEntry);
        game.Tap(kKeyEnter);
        ASSERT_EQ(sceneState, Options);
    }
    // Sees the last frame's calls only, so ask before another frame runs. A later call for the
    // same handle replaces an earlier one; -1 means that the volume was not set in that frame.
    int LastVolumeSetFor(int handle) const {
        int volume = -1;
        for (const LoggedCall& call : game.LastFrameCalls())
            if (call.name == "SetSoundVolume" && call.args.size() == 2 && call.args[1] == handle)
                volume = static_cast<int>(call.args[0]);
        return volume;
    }
    // Declared before game so that it is destroyed after it: members go in reverse order, and the
    // game keeps its files while it shuts down.
    Sandbox sandbox;
    HeadlessGame game;
    CMenu* menu = nullptr;
};
}  // namespace

TEST(OptionsFile, ReadsWhatItWritesAndRefusesEverythingElse) {
    const GameOptions chosen{Language::English, 30, 0, false};
    // A refused text gives an empty result, which equals no GameOptions, so equality also shows
    // that the text was accepted.
    for (const GameOptions& options : {GameOptions{}, chosen, GameOptions{Language::Japanese, 100, 100, true}})
        EXPECT_EQ(ParseGameOptions(FormatGameOptions(options)), options);
    EXPECT_EQ(FormatGameOptions(chosen), "language en\nmusic 30\neffects 0\nhints off\n");
    // Lines may come in any order, with blank lines and CRLF; missing ones keep their defaults.
    EXPECT_EQ(ParseGameOptions("hints on\r\n\r\nmusic 70\r\n"), (GameOptions{std::nullopt, 70, 100, true}));
    EXPECT_EQ(ParseGameOptions(""), GameOptions{});

    // One bad line refuses the whole text. A volume is a plain whole number from 0 to 100, keys
    // are case-sensitive, and a key given twice is refused even when both values are good.
    const char* const damaged[] = {
        "language",                   "language fr",      "language en extra", "music 101",
        "music -5",                   "music 5.0",        "music 1e2",         "music ",
        "effects 0x10",               "hints yes",        "volume 50",         "music 50\nmusic 60",
        "language ja\nlanguage en",   "\x01\x02\x03",     "MUSIC 50",
    };
    for (const char* text : damaged) EXPECT_FALSE(ParseGameOptions(text)) << text;
    // No wrong word here, and still refused, unlike the empty text above.
    EXPECT_FALSE(ParseGameOptions(std::string(600, ' ')));
}

TEST(OptionsFile, ADamagedFileGivesTheDefaultsAndIsReplacedAMissingOneIsNotMade) {
    {
        Sandbox sandbox;
        EXPECT_EQ(LoadGameOptions(), GameOptions{});
        EXPECT_FALSE(sandbox.Exists(kOptionsPath));
    }
    // The length 14 counts the 11 characters of "language en" and three NULs. Without it the
    // string would end at the first NUL and be a good file.
    for (const std::string& damaged : {std::string("music loud\n"), std::string("language en\0\0\0", 14), std::string(4096, 'x')}) {
        Sandbox sandbox;
        sandbox.WriteFile(kOptionsPath, damaged);
        EXPECT_EQ(LoadGameOptions(), GameOptions{});
        EXPECT_EQ(sandbox.ReadFile(kOptionsPath), FormatGameOptions({}));
    }
}

TEST(OptionsFile, TheOptionsLanguageWinsOverTheLocale) {
    const struct {
        const char* locale;
        std::optional<Language> option;
        Language expected;
    } cases[] = {
        {"en_US.UTF-8", std::nullopt, Language::English}, {"ja_JP.UTF-8", std::nullopt, Language::Japanese},
        {"en_US.UTF-8", Language::Japanese, Language::Japanese}, {"C", Language::English, Language::English},
    };
    for (const auto& c : cases) {
        LocaleSetting locale(c.locale);
        GameOptions options;
        options.language = c.option;
        EXPECT_EQ(OptionsLanguage(options), c.expected) << c.locale;
    }
}

// Without Options.cfg the game starts as it always has: Japanese texts at
// the C locale, every sound at the game's own volume, no hints.
TEST(OptionsPage, WithoutAFileTheGameIsAsItWas) {
    OptionsGame game;
    ASSERT_TRUE(game.Start());
    const CMusic* music = CMusic::GetInstance();
    EXPECT_EQ(CurrentLanguage(), Language::Japanese);
    EXPECT_EQ(music->Volume(MenuMusic), kMenuMusicVolume);
    EXPECT_EQ(music->Volume(MenuMoveSound), kMoveSoundVolume);
    EXPECT_FALSE(HintsShown());
    EXPECT_EQ(game.menu->EntryText(2), "ゲーム開始");
    EXPECT_FALSE(game.sandbox.Exists(kOptionsPath));
}

TEST(OptionsPage, VolumesAreHeardAtOnceAndKept) {
    OptionsGame game;
    ASSERT_TRUE(game.Start());
    game.OpenOptions();
    const CMusic* music = CMusic::GetInstance();
    EXPECT_EQ(game.menu->cursor, kLanguageValue);
    game.game.Tap(kKeyDown);
    // Hold and Frame instead of Tap, so that the frame of the key press is the last one, which
    // LastVolumeSetFor reads.
    game.game.Hold(kKeyLeft);
    game.game.Frame();
    // The menu's music, playing now, goes down in the same frame.
    EXPECT_EQ(game.LastVolumeSetFor(music->sounds[MenuMusic]), (kMenuMusicVolume * 90 + 50) / 100);
    game.game.Release(kKeyLeft);
    game.game.Frame();
    EXPECT_EQ(game.menu->EntryText(kMusicValue), "← 90% →");
    game.game.Tap(kKeyDown);
    // Ten steps of 10 lead from 100 to 0; the two more show that the value neither wraps nor goes
    // below zero.
    for (int i = 0; i < 12; ++i) game.game.Tap(kKeyLeft);  // stops at silence
    EXPECT_EQ(game.menu->EntryText(kEffectsValue), "← 0% →");
    EXPECT_EQ(music->Volume(MenuMoveSound), 0);
    game.game.Tap(kKeyRight);
    EXPECT_EQ(music->Volume(MenuMoveSound), (kMoveSoundVolume * 10 + 50) / 100);
    // Read while the page is still open: a change is written when it is made, not when the page is
    // left.
    EXPECT_EQ(game.sandbox.ReadFile(kOptionsPath), "language system\nmusic 90\neffects 10\nhints auto\n");

    // Started again, the game plays at those volumes.
    game.game.Stop();
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(CMusic::GetInstance()->Volume(MenuMusic), (kMenuMusicVolume * 90 + 50) / 100);
}

TEST(OptionsPage, ALanguageChosenChangesEveryTextAtOnceAndIsKept) {
    OptionsGame game;
    ASSERT_TRUE(game.Start());
    game.OpenOptions();
    EXPECT_EQ(game.menu->EntryText(1), "オプション");
    EXPECT_EQ(game.menu->EntryText(kLanguageValue), "自動");
    game.game.Tap(kKeyLeft);  // automatic -> English
    EXPECT_EQ(sceneState, Options);
    EXPECT_EQ(game.menu->cursor, kLanguageValue);
    EXPECT_EQ(game.menu->EntryText(1), "Options");
    EXPECT_EQ(game.menu->EntryText(kLanguageValue), "English");
    // The hints were not touched and stay "auto" in the file; the page shows what auto comes to,
    // which follows the language. In Japanese the same setting means hidden.
    EXPECT_EQ(game.menu->EntryText(kHintsValue), "On");  // English players see hints
    EXPECT_EQ(PadButtonName(0), "Button 1");
    EXPECT_EQ(game.sandbox.ReadFile(kOptionsPath), "language en\nmusic 100\neffects 100\nhints auto\n");
    game.game.Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, Title);
    EXPECT_EQ(game.menu->EntryText(2), "Start");

    game.game.Stop();
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(CurrentLanguage(), Language::English);
    EXPECT_EQ(game.menu->EntryText(kTitleOptionsEntry), "Options");
    // And back to Japanese.
    game.OpenOptions();
    game.game.Tap(kKeyRight);  // English -> automatic: the C locale's Japanese
    EXPECT_EQ(game.menu->EntryText(1), "オプション");
    EXPECT_EQ(PadButtonName(0), "ボタン1");
}

TEST(OptionsPage, HintsAndTheWindowSwitchAtOnce) {
    OptionsGame game;
    ASSERT_TRUE(game.Start());
    game.OpenOptions();
    for (int i = 0; i < 4; ++i) game.game.Tap(kKeyDown);
    EXPECT_EQ(game.menu->cursor, kHintsValue);
    EXPECT_EQ(game.menu->EntryText(kHintsValue), "表示しない");
    // Enter steps a value too. From auto, shown as hidden, it goes to a stored "on".
    game.game.Tap(kKeyEnter);
    EXPECT_TRUE(HintsShown());
    EXPECT_EQ(game.menu->EntryText(kHintsValue), "表示する");
    EXPECT_EQ(game.sandbox.ReadFile(kOptionsPath), "language system\nmusic 100\neffects 100\nhints on\n");

    game.game.Tap(kKeyUp);
    ASSERT_EQ(game.menu->cursor, kDisplayValue);
    EXPECT_EQ(GetWindowMode(), 1);
    game.game.Tap(kKeyEnter);
    EXPECT_EQ(GetWindowMode(), 0);
    EXPECT_EQ(game.menu->EntryText(kDisplayValue), "フルスクリーン");
    // F11 or Alt+Enter on the page is shown there too.
    ChangeWindowMode(1);
    // The mode was changed past the menu, so the page needs a frame to take up the new text.
    game.game.Frame();
    EXPECT_EQ(game.menu->EntryText(kDisplayValue), "ウィンドウ");
}

TEST(OptionsPage, ADamagedFileStartsTheGameOnTheDefaults) {
    // The second line is good by itself, but the unknown language discards it too: the music stays
    // at 180, where 5 % would give (180 * 5 + 50) / 100 = 9.
    OptionsGame game("language klingon\nmusic 5\n");
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(CurrentLanguage(), Language::Japanese);
    EXPECT_EQ(CMusic::GetInstance()->Volume(MenuMusic), kMenuMusicVolume);
    EXPECT_EQ(game.sandbox.ReadFile(kOptionsPath), FormatGameOptions({}));
}
