/*
 * Exercises the text library directly, without the game: registering font files, opening faces by
 * name, and measuring text in bytes. The fixture starts the headless library for each test and
 * ends it afterwards. Fonts are passed around as integer handles, and the tests go through
 * FontFromHandle when they need the SDL_ttf face itself.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <filesystem>
#include <string>

#include "platform/text/font_store.h"
#include "platform/text/private_fonts.h"
#include "platform/system.h"
#include "platform/text/text.h"
#include "support/sandbox.h"

namespace {

const std::string kUmeFile = "Data/Font/ume-tmo3.ttf";

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sandbox_.Exists(kUmeFile)) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped, and one test ends the library
        // itself, so it may not be running here.
        if (IsLibraryRunning()) EndLibrary();
    }
    // The family name of the face a handle was opened with.
    static std::string Family(int font) {
        TTF_Font* face = FontFromHandle(font);
        const char* name = face ? TTF_FontFaceFamilyName(face) : nullptr;
        // Building a std::string from a null pointer is undefined, so a bad handle or a nameless
        // face gives "".
        return name ? name : "";
    }
    Sandbox sandbox_;
};

TEST_F(Fonts, TheUmeFileCarriesItsJapaneseAndEnglishNames) {
    ASSERT_GT(std::filesystem::file_size(kUmeFile), 0u);
    const auto names = ReadFontFileFamilyNames(kUmeFile);
    ASSERT_TRUE(names);
    EXPECT_NE(std::find(names->begin(), names->end(), "梅明朝"), names->end());
    EXPECT_NE(std::find(names->begin(), names->end(), "Ume Mincho"), names->end());
}

TEST_F(Fonts, ARegisteredFileIsFoundByItsLocalisedName) {
    ASSERT_EQ(AddPrivateFontFile(kUmeFile), 0);
    const int font = CreateFontToHandle("梅明朝", 25, -1, 2);
    ASSERT_NE(font, -1);
    // Opened by its Japanese name, the face still reports its English one, which shows that both
    // lead to the same file.
    EXPECT_EQ(Family(font), "Ume Mincho");
    EXPECT_TRUE(FontIsAntialiased(font));
    // The line height matches the size asked for.
    EXPECT_NEAR(TTF_FontHeight(FontFromHandle(font)), 25, 1);

    EXPECT_EQ(RemovePrivateFontFile(kUmeFile), 0);
    // The first call already took the file off the register, so a second finds nothing to remove.
    EXPECT_EQ(RemovePrivateFontFile(kUmeFile), -1);
    // Fonts made while it was registered stay usable.
    EXPECT_GT(MeasureTextWidthWithFont("梅", 3, font), 0);
}

TEST_F(Fonts, UnknownAndEmptyFacesFallBackToTheDefaultFace) {
    for (const char* face : {"", "No Such Face Anywhere"}) {
        SCOPED_TRACE(face);
        const int font = CreateFontToHandle(face, -1, -1, -1);
        ASSERT_NE(font, -1);
        EXPECT_FALSE(FontIsAntialiased(font));
        // The text is 11 bytes long (three characters of 3 bytes and two of 1), so the limit of
        // 100 also runs past its end.
        EXPECT_GT(MeasureTextWidthWithFont("ラスト!!", 100, font), 0);
    }
}

TEST_F(Fonts, MissingOrDamagedFilesAreNotRegistered) {
    for (const std::string& path : {std::string("Data/Font/missing.ttf"), FixturePath("text/not_a_font.ttf").string(),
                                    std::string("Data/Font")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AddPrivateFontFile(path), -1);
        // A file that was refused must leave no entry behind, so removing it fails too.
        EXPECT_EQ(RemovePrivateFontFile(path), -1);
    }
}

TEST_F(Fonts, MeasuringCountsOnlyWholeCharacters) {
    const int font = CreateFontToHandle("", 18, -1, 2);
    ASSERT_NE(font, -1);
    const std::string text = "ab梅明朝";  // 2 + 3 * 3 bytes
    const int two = MeasureTextWidthWithFont(text, 2, font);
    // Byte 5 is the end of "ab梅": 2 + 3.
    const int three = MeasureTextWidthWithFont(text, 5, font);
    EXPECT_GT(two, 0);
    EXPECT_GT(three, two);
    // A cut inside a character measures up to the last whole one.
    EXPECT_EQ(MeasureTextWidthWithFont(text, 3, font), two);
    // 明 takes bytes 5 to 7, so a limit of 7 lacks its last byte and the width falls back to that
    // of 5 bytes.
    EXPECT_EQ(MeasureTextWidthWithFont(text, 7, font), three);
    EXPECT_EQ(MeasureTextWidthWithFont(text, 1000, font), MeasureTextWidthWithFont(text, 11, font));
    EXPECT_EQ(MeasureTextWidthWithFont(text, 0, font), 0);
    EXPECT_EQ(MeasureTextWidthWithFont(text, -5, font), 0);
}

TEST_F(Fonts, InvalidHandlesMeasureNothing) {
    const int font = CreateFontToHandle("", -1, -1, -1);
    // The value a failed creation returns, the number after the newest handle, and one far out of
    // range.
    for (int bad : {-1, font + 1, 1 << 30}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(FontFromHandle(bad), nullptr);
        EXPECT_FALSE(FontIsAntialiased(bad));
        EXPECT_EQ(MeasureTextWidthWithFont("abc", 3, bad), 0);
    }
    EndLibrary();
    // Ending the library closes every font.
    EXPECT_EQ(FontFromHandle(font), nullptr);
}

}  // namespace
