#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "media/font.h"
#include "platform/call_log.h"
#include "platform/text/font_store.h"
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
        fs::remove(sandbox.Path("Data/Font"));
        fs::create_directories(sandbox.Path("Data/Font"));
        for (const std::string font : fonts)
            fs::copy_file(RepoPath("Data/Font/" + font), sandbox.Path("Data/Font/" + font));
    }
    Sandbox sandbox;
    HeadlessGame game;
};

bool FontsPrepared() {
    return fs::exists(RepoPath("Data/Font/ume-tmo3.ttf")) && fs::exists(RepoPath("Data/Font/dejima-mincho-r227.ttf"));
}

TEST(FontService, BothFilesRegisterWithoutAMessageAndFillEverySlot) {
    if (!FontsPrepared()) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
    GameWithFonts setup({"dejima-mincho-r227.ttf", "ume-tmo3.ttf"});
    ASSERT_TRUE(setup.game.Start());
    EXPECT_EQ(MessageBoxesShown(), 0);
    const CFont* fonts = CFont::GetInstance();
    ASSERT_NE(fonts, nullptr);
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
    ASSERT_TRUE(setup.game.Start());
    EXPECT_EQ(MessageBoxesShown(), 1);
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

}  // namespace
