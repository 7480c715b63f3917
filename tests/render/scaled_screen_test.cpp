// The 960 x 600 screen shown in windows of other sizes: as large as it fits,
// centred between black bars, and drawn at the window's own pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/letterbox.h"
#include "platform/system.h"
#include "platform/text/text.h"

namespace {
// A window size and the placement it must give, shared by the test of the calculation and the test
// of the drawn pixels.
struct WindowCase {
    int width, height;
    Letterbox expected;  // where the screen lands
};

// The smaller of the two ratios is the scale. For 1920 x 1080 these are 2.0 and 1.8, so the screen
// is 960 * 1.8 = 1728 wide and (1920 - 1728) / 2 = 96 pixels remain on either side.
const WindowCase kWindows[] = {
    {960, 600, {0, 0, 960, 600, 1.0}},
    {1920, 1080, {96, 0, 1728, 1080, 1.8}},    // pillarboxed
    {1280, 1024, {0, 112, 1280, 800, 4.0 / 3}},  // letterboxed
    {1920, 1200, {0, 0, 1920, 1200, 2.0}},
};

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool IsBlack(const Rgba& p) { return p.r < 10 && p.g < 10 && p.b < 10; }
}  // namespace

TEST(Letterbox, FitsTheScreenAtOneScaleCentred) {
    for (const WindowCase& c : kWindows) {
        const Letterbox box = FitScreen(960, 600, c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(box.x, c.expected.x);
        EXPECT_EQ(box.y, c.expected.y);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        EXPECT_NEAR(box.scale, c.expected.scale, 1e-9);
    }
    // Odd sizes: never cropped, never outside the window.
    const Letterbox tiny = FitScreen(960, 600, 321, 77);
    EXPECT_LE(tiny.x + tiny.width, 321);
    EXPECT_EQ(tiny.height, 77);
    // A window without area must give an empty box.
    const Letterbox none = FitScreen(960, 600, 0, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

class ScaledScreen : public OffscreenScreen {
protected:
    // Starts nothing, because each test picks its window sizes through Restart. The inherited
    // TearDown still ends the last start.
    void SetUp() override {}
    void Restart(int windowWidth, int windowHeight) {
        // The window size is part of the start, so a running library is ended first; images and
        // fonts must be loaded again afterwards.
        if (IsLibraryRunning()) EndLibrary();
        StartScreen(windowWidth, windowHeight);
    }
    // A screen point in window pixels.
    static int At(double screen, int offset, double scale) { return offset + static_cast<int>(std::floor(screen * scale)); }
};

TEST_F(ScaledScreen, BarsPicturesAndWorldPointsLandWhereTheScaleSays) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Restart(c.width, c.height);
        // StartScreen's skip does not leave this test by itself.
        if (IsSkipped()) return;
        WriteSolidPng("Data/Graphic/red.png", 100, 50, {255, 0, 0, 255});
        WriteSolidPng("Data/Graphic/chip.png", 10, 10, {0, 255, 0, 255});
        const int red = LoadImageFile("Data/Graphic/red.png");
        const int chip = LoadImageFile("Data/Graphic/chip.png");
        ASSERT_NE(red, -1);
        ASSERT_NE(chip, -1);
        DrawRectangle(0, 0, 960, 600, PackColor(0, 0, 255), 1);
        DrawImageStretched(100, 100, 200, 150, red, 1);
        // The ground point lands at 480 + 100 = 580 and 300 - 50 = 250: +x runs right and +z up
        // the screen, one unit to a pixel.
        DrawImageFacingCamera({100, 0, 50}, chip, 1);  // screen 575..585, 245..255
        PresentFrame();
        Capture();
        const Letterbox& b = c.expected;
        const double s = b.scale;

        // The whole screen is blue, the bars black, to the pixel.
        int left, top, right, bottom;
        ASSERT_TRUE(FindBox(IsBlue, &left, &top, &right, &bottom));
        EXPECT_EQ(left, b.x);
        EXPECT_EQ(top, b.y);
        // FindBox gives the last matching pixel, so one more is the exclusive edge that x + width
        // describes.
        EXPECT_EQ(right + 1, b.x + b.width);
        EXPECT_EQ(bottom + 1, b.y + b.height);
        // Looks at the pixels just outside the screen: at 1920 x 1080 those are columns 95 and
        // 1824. Windows without side bars have nothing to look at.
        if (b.x > 0) {
            EXPECT_TRUE(IsBlack(Pixel(b.x - 1, c.height / 2)));
            EXPECT_TRUE(IsBlack(Pixel(b.x + b.width, c.height / 2)));
        }
        if (b.y > 0) {
            EXPECT_TRUE(IsBlack(Pixel(c.width / 2, b.y - 1)));
            EXPECT_TRUE(IsBlack(Pixel(c.width / 2, b.y + b.height)));
        }

        ASSERT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));
        // At 1920 x 1080 the red picture runs from 96 + 180 = 276 to 96 + 360 = 456. The pixel of
        // tolerance allows for edges that fall between pixels, as at scale 4/3.
        EXPECT_NEAR(left, b.x + 100 * s, 1.0);
        EXPECT_NEAR(right + 1, b.x + 200 * s, 1.0);
        EXPECT_NEAR(top, b.y + 100 * s, 1.0);
        EXPECT_NEAR(bottom + 1, b.y + 150 * s, 1.0);

        ASSERT_TRUE(FindBox(IsGreen, &left, &top, &right, &bottom));
        EXPECT_NEAR(left, b.x + 575 * s, 1.5);
        EXPECT_NEAR(right + 1, b.x + 585 * s, 1.5);
        EXPECT_NEAR(top, b.y + 245 * s, 1.5);
        EXPECT_NEAR(bottom + 1, b.y + 255 * s, 1.5);
        EXPECT_TRUE(IsGreen(Pixel(At(580, b.x, s), At(250, b.y, s))));
    }
}

// Anti-aliased glyphs have a rim of part-covered pixels about one window
// pixel wide. Drawn at twice the size that rim stays one pixel wide while the
// glyphs' area grows four times; a string rasterised small and blown up
// would have a rim twice as wide instead.
TEST_F(ScaledScreen, TextIsAsSharpAtTwiceTheSizeAsAtItsOwn) {
    if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "no " << kFontFile;
    double rimShare[2] = {};
    int textWidth[2] = {};
    // Both windows have the screen's proportions, so there are no bars and the scale is exactly 1
    // and 2, which is i + 1 below.
    const int windows[2][2] = {{960, 600}, {1920, 1200}};
    for (int i = 0; i < 2; ++i) {
        Restart(windows[i][0], windows[i][1]);
        if (IsSkipped()) return;
        AddPrivateFontFile(kFontFile);
        const int font = CreateFontToHandle("DejaVu Sans", 25, -1, 2);
        ASSERT_NE(font, -1);
        ASSERT_EQ(DrawTextWithFont(101, 203, "Zarnetto 3 / 7 WAVE", PackColor(255, 255, 255), font), 0);
        PresentFrame();
        Capture();
        int left, top, right, bottom;
        // White text on black makes the red channel a measure of coverage; the box takes in even
        // the faintest pixel.
        ASSERT_TRUE(FindBox([](const Rgba& p) { return p.r > 0; }, &left, &top, &right, &bottom));
        EXPECT_NEAR(left, 101 * (i + 1), 3 * (i + 1));
        textWidth[i] = right + 1 - left;
        int rim = 0, solid = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const int v = Pixel(x, y).r;
                // From 230 up a pixel counts as fully covered, from 26 to 229 as rim; anything
                // fainter is left out of both counts.
                if (v >= 230) ++solid;
                else if (v > 25) ++rim;
            }
        ASSERT_GT(solid, 0);
        rimShare[i] = static_cast<double>(rim) / (rim + solid);
    }
    EXPECT_NEAR(textWidth[1], 2 * textWidth[0], 0.05 * textWidth[0]);
    // Suppose 40 rim and 60 solid pixels at 1x, a share of 40%. Sharp text at 2x has about 80 rim
    // pixels in 400, or 20%, well under the limit of 30%; enlarged text would have 160 in 400 and
    // stay at 40%.
    EXPECT_LT(rimShare[1], 0.75 * rimShare[0]) << "at 1x " << rimShare[0] << ", at 2x " << rimShare[1];
}
