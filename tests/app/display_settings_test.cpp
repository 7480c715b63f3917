// Display.cfg: the player's fullscreen or window size, kept between runs;
// damaged files are replaced, command-line options win for one run only.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"
#include "app/display_settings.h"
#include "platform/system.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
// The defaults, a 960 x 600 window as the tests below show; loading falls back to them when the
// file is absent or damaged.
const DisplaySettings kSound{};

CommandLine Options(std::vector<const char*> words) {
    words.insert(words.begin(), "zarnetto");
    return ParseCommandLine(static_cast<int>(words.size()), words.data());
}
}  // namespace

TEST(DisplaySettingsFile, ReadsWhatItWritesAndRefusesEverythingElse) {
    for (const DisplaySettings& settings : {kSound, DisplaySettings{true, 1280, 800}, DisplaySettings{false, 320, 200}})
        EXPECT_EQ(ParseDisplaySettings(FormatDisplaySettings(settings)), settings);
    EXPECT_EQ(FormatDisplaySettings({true, 1920, 1080}), "fullscreen 1920 1080\n");
    // Leading blanks, a tab between words and a missing final newline are all accepted.
    EXPECT_EQ(ParseDisplaySettings("  window\t1024 768"), (DisplaySettings{false, 1024, 768}));

    // The sizes 319 and 199 sit one below the smallest, 320 x 200, which the round trip above
    // accepts. The twenty-digit width does not even fit a 64-bit integer, so it must fail as a
    // number, not wrap to a valid one.
    const char* const damaged[] = {
        "",
        "window",
        "window 960",
        "window 960 600 extra",
        "windowed 960 600",
        "FULLSCREEN 960 600",
        "window -960 600",
        "window +960 600",
        "window 960.0 600",
        "window 1e3 600",
        "window 960 600x",
        "window 319 600",
        "window 960 199",
        "window 16385 600",
        "window 99999999999999999999 600",
        "\x89PNG\r\n\x1a\n",
        "window 960\0 600",
    };
    for (const char* text : damaged) EXPECT_FALSE(ParseDisplaySettings(text).has_value()) << '"' << text << '"';
    // Leading blanks alone are accepted above, so it is the length of this text that gets it
    // refused.
    EXPECT_FALSE(ParseDisplaySettings(std::string(300, ' ') + "window 960 600").has_value());
}

TEST(DisplaySettingsFile, NoFileMeansTheUsualWindowAndADamagedFileIsReplaced) {
    Sandbox sandbox(false);
    EXPECT_EQ(LoadDisplaySettings(), kSound);
    EXPECT_FALSE(sandbox.Exists(kDisplaySettingsPath)) << "nothing to keep yet";

    sandbox.WriteFile(kDisplaySettingsPath, "fullscreen 1600 900\n");
    EXPECT_EQ(LoadDisplaySettings(), (DisplaySettings{true, 1600, 900}));

    for (const char* text : {"fullscreen 1600", "window 0 0\n", "\xff\xfe garbage"}) {
        sandbox.WriteFile(kDisplaySettingsPath, text);
        EXPECT_EQ(LoadDisplaySettings(), kSound) << text;
        // Loading a damaged file also writes the defaults over it, whereas a missing file was left
        // missing.
        EXPECT_EQ(sandbox.ReadFile(kDisplaySettingsPath), "window 960 600\n");
    }
}

TEST(DisplaySettingsFile, OptionsOverrideThePlayersChoiceForOneRun) {
    const DisplaySettings saved{false, 1280, 800};
    // --fullscreen alone keeps the saved 1280 x 800, while --window brings its own size and means
    // a window unless --fullscreen comes with it.
    const struct {
        std::vector<const char*> words;
        DisplaySettings expected;
    } cases[] = {
        {{}, saved},
        {{"--fullscreen"}, {true, 1280, 800}},
        {{"--window", "1024x640"}, {false, 1024, 640}},
        {{"--window", "1024x640", "--fullscreen"}, {true, 1024, 640}},
    };
    for (const auto& c : cases) {
        const CommandLine options = Options(c.words);
        ASSERT_EQ(options.action, CommandLine::Action::Play);
        // The first case has no words, so words[0] must not be read for it.
        EXPECT_EQ(WithCommandLine(saved, options), c.expected) << (c.words.empty() ? "" : c.words[0]);
    }
    // A window option takes a fullscreen choice back to a window.
    EXPECT_EQ(WithCommandLine({true, 1280, 800}, Options({"--window", "800x500"})), (DisplaySettings{false, 800, 500}));
}

TEST(DisplaySettingsFile, TheGameStartsAsToldAndSavesOnlyWhatThePlayerChanged) {
    Sandbox sandbox;
    const DisplaySettings start{true, 1024, 640};
    {
        HeadlessGame game;
        ASSERT_TRUE(game.Start(start));
        EXPECT_EQ(CurrentDisplay(), start);
        game.RunFrames(3);
        // The display still equals start, so nothing is written.
        KeepDisplayChoice(start);
    }
    EXPECT_FALSE(sandbox.Exists(kDisplaySettingsPath)) << "an option alone is never saved";
    {
        HeadlessGame game;
        ASSERT_TRUE(game.Start(start));
        ChangeWindowMode(1);  // the player's Alt+Enter
        SetWindowClientSize(1100, 700);
        // KeepDisplayChoice is given what the run started on; here mode and size both differ from
        // it, so the current ones are saved.
        KeepDisplayChoice(start);
    }
    EXPECT_EQ(sandbox.ReadFile(kDisplaySettingsPath), "window 1100 700\n");
    {
        HeadlessGame game;
        // Start without settings does not take them from the file: it holds 1100 x 700 by now, yet
        // the window is the usual one.
        ASSERT_TRUE(game.Start());
        EXPECT_EQ(CurrentDisplay(), kSound) << "the usual 960 x 600 window";
    }
}

TEST(DisplaySettingsFile, AWindowTooSmallOpensAtTheSmallestSizeAndIsNotSavedAsAChoice) {
    Sandbox sandbox;
    sandbox.WriteFile(kDisplaySettingsPath, "window 1280 800\n");
    HeadlessGame game;
    ASSERT_TRUE(game.Start({false, 100, 100}));
    const DisplaySettings opened = CurrentDisplay();
    EXPECT_EQ(opened, (DisplaySettings{false, 320, 200})) << "the size it has, not the one asked for";
    game.RunFrames(3);
    // The opened size is passed, not the 100 x 100 asked for. Against the latter, 320 x 200 would
    // count as a change and replace the saved 1280 x 800.
    KeepDisplayChoice(opened);
    EXPECT_EQ(sandbox.ReadFile(kDisplaySettingsPath), "window 1280 800\n");
}
