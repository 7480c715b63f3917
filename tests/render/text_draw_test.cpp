/*
 * Draws text with a real font on the offscreen screen and finds the box of pixels of a given
 * colour to see where it landed. The fixture registers the font file and then creates a font from
 * it by family name, in that order. Where the file or the font is not to be had, the tests are
 * skipped, not failed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"

namespace {
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

class TextDrawing : public OffscreenScreen {
protected:
    void SetUp() override {
        OffscreenScreen::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "no " << kFontFile;
        AddPrivateFontFile(kFontFile);
        font_ = CreateFontToHandle("DejaVu Sans", 25, -1, 2);
        if (font_ == -1) GTEST_SKIP() << "fonts cannot be created yet";
    }
    int font_ = -1;
};

TEST_F(TextDrawing, TextIsDrawnInItsColourFromTheTopLeftAtItsMeasuredWidth) {
    const std::string text = "Zarnetto 3 / 7";
    ASSERT_EQ(DrawTextWithFont(100, 200, text, PackColor(255, 0, 0), font_), 0);
    Capture();
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));
    EXPECT_GE(left, 100);
    EXPECT_LE(left, 104);
    EXPECT_GE(top, 200);
    EXPECT_LE(bottom, 200 + 40);
    const int measured = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), font_);
    // The box's right is the last column inside, hence the + 1: a measured width of 180 would
    // allow 275 to 283.
    EXPECT_NEAR(right + 1 - 100, measured, 4);
}

TEST_F(TextDrawing, RedrawingAStringInAnotherColourRecolours) {
    DrawTextWithFont(100, 100, "1P", PackColor(255, 0, 0), font_);
    // The same string on purpose: text kept by its characters alone would come out red here too.
    DrawTextWithFont(300, 100, "1P", PackColor(0, 0, 255), font_);
    Capture();
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));
    EXPECT_LT(right, 200);
    ASSERT_TRUE(FindBox(IsBlue, &left, &top, &right, &bottom));
    EXPECT_GE(left, 300);
}

TEST_F(TextDrawing, InvalidFontsAndOddTextDrawNothingAndNeverCrash) {
    EXPECT_EQ(DrawTextWithFont(100, 100, "x", PackColor(255, 255, 255), -1), -1);
    EXPECT_EQ(DrawTextWithFont(100, 100, "x", PackColor(255, 255, 255), 9999), -1);
    EXPECT_EQ(DrawTextWithFont(100, 100, "", PackColor(255, 255, 255), font_), 0);
    Capture();
    int left, top, right, bottom;
    EXPECT_FALSE(FindBox(IsBright, &left, &top, &right, &bottom));
    // Comes after Capture, so only the return value is checked, not what is drawn. The space after
    // \xfe also ends the hex escape, which would otherwise take in the b.
    EXPECT_EQ(DrawTextWithFont(100, 100, "\xff\xfe broken UTF-8", PackColor(255, 255, 255), font_), 0);
}
