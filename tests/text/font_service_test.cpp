/*
 * Starts the whole game headless with a chosen set of font files and checks what its CFont
 * instance holds afterwards. Each test skips itself when the fonts are absent, then builds a
 * GameWithFonts, which fills the sandbox folder, and only then calls Start. Results are read from
 * the logged calls, from CFont's file list and handles, and from the SDL_ttf faces behind those
 * handles.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "media/font.h"
#include "platform/call_log.h"
#include "platform/text/font_store.h"
#include "platform/text/private_fonts.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

long MessageBoxesShown() {
    const auto& calls = CurrentFrameCalls();
    return std::count_if(calls.begin(), calls.end(), [](const LoggedCall& call) {
        return call.name == "ShowMessageBox" && call.text == "フォント読込失敗";
    });
}

// Starts the whole game with Data/Font holding only the given files.
struct GameWithFonts {
    explicit GameWithFonts(std::initializer_list<const char*> fonts) {
        // fs::remove takes away a link or an empty folder but throws on a folder with contents.
        // The path is cleared first so that the copies below land in a real folder and not in one
        // it links to.
        fs::remove(sandbox.Path("Data/Font"));
        fs::create_directories(sandbox.Path("Data/Font"));
        // The std::string copy lets the paths be joined with +, which two char pointers do not
        // allow.
        for (const std::string font : fonts)
            fs::copy_file(RepoPath("Data/Font/" + font), sandbox.Path("Data/Font/" + font));
    }
    // Declared before the game, so it is constructed first and destroyed last.
    Sandbox sandbox;
    HeadlessGame game;
};

bool FontsPrepared() {
    // fs::copy_file throws when its source is missing, so the tests check this before they build a
    // GameWithFonts.
    return fs::exists(RepoPath("Data/Font/ume-tmo3.ttf")) && fs::exists(RepoPath("Data/Font/dejima-mincho-r227.ttf"));
}

TEST(FontService, BothFilesRegisterWithoutAMessageAndFillEverySlot) {
    if (!FontsPrepared()) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
    GameWithFonts setup({"dejima-mincho-r227.ttf", "ume-tmo3.ttf"});
    ASSERT_TRUE(setup.game.Start());
    EXPECT_EQ(MessageBoxesShown(), 0);
    const CFont* fonts = CFont::GetInstance();
    ASSERT_NE(fonts, nullptr);
    // Vector equality covers the order and the number of files as well as their paths.
    EXPECT_EQ(fonts->fontFiles,
              (std::vector<std::string>{"Data/Font/dejima-mincho-r227.ttf", "Data/Font/ume-tmo3.ttf"}));
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_NE(FontFromHandle(fonts->fontHandles[slot]), nullptr);
    }
    EXPECT_TRUE(FontIsAntialiased(fonts->fontHandles[MenuFont]));
    EXPECT_FALSE(FontIsAntialiased(fonts->fontHandles[LabelFont]));
}

TEST(FontService, AMissingFileShowsOneMessageAndTheSlotsStillWork) {
    if (!FontsPrepared()) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
    GameWithFonts setup({"dejima-mincho-r227.ttf"});
    // Where no box can be shown, the message still reaches standard error.
    ::testing::internal::CaptureStderr();
    // The result is held until the capture has ended: an ASSERT returning from here would leave
    // standard error captured.
    const bool started = setup.game.Start();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_EQ(MessageBoxesShown(), 1);
    EXPECT_NE(errors.find("フォント読込失敗\n"), std::string::npos) << errors;
    const CFont* fonts = CFont::GetInstance();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->fontFiles, (std::vector<std::string>{"Data/Font/dejima-mincho-r227.ttf"}));
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_NE(FontFromHandle(fonts->fontHandles[slot]), nullptr);
    }
    // The menus go on with a substitute face.
    EXPECT_TRUE(setup.game.Frame());
}

TEST(FontService, TheFontNotesSayWhichFaceEachFileCarriesAndWhatSlotOneGets) {
    if (!FontsPrepared()) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
    std::ifstream notesFile(RepoPath("Data/Font/README.md"));
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string notes((std::istreambuf_iterator<char>(notesFile)), std::istreambuf_iterator<char>());
    // A stream that failed to open also reads as empty, so a missing notes file stops the test
    // here.
    ASSERT_FALSE(notes.empty());
    for (const char* file : {"dejima-mincho-r227.ttf", "ume-tmo3.ttf"}) {
        const auto names = ReadFontFileFamilyNames(RepoPath(std::string("Data/Font/") + file).string());
        ASSERT_TRUE(names) << file;
        for (const std::string& name : *names) EXPECT_NE(notes.find(name), std::string::npos) << file << ": " << name;
    }
    // None of the Dejima file's names is "Dejima": slot 1 gets the Ume face.
    GameWithFonts setup({"dejima-mincho-r227.ttf", "ume-tmo3.ttf"});
    ASSERT_TRUE(setup.game.Start());
    const CFont* fonts = CFont::GetInstance();
    TTF_Font* slotOne = FontFromHandle(fonts->fontHandles[1]);
    ASSERT_NE(slotOne, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(slotOne), "Ume Mincho");
    EXPECT_NE(notes.find("font slot 1"), std::string::npos);
}

}  // namespace
