/*
 * Draws rectangles and images through the platform's drawing calls and checks single pixels of
 * what reaches an offscreen screen. Each test issues its draws, has Capture take the picture and
 * then reads it with Pixel, so Capture must follow the last draw being checked. Pictures are
 * written as PNG files first and loaded from the same path, which gives a handle, or -1 on
 * failure. The blend mode is shared state that lasts until it is set again, so tests that change
 * it end with SetBlendMode(0, 0).
 */
#include <gtest/gtest.h>

#include "media/computer_graphic.h"
#include "offscreen_fixture.h"
#include "platform/call_log.h"
#include "platform/render/graphics.h"

using Screen2D = OffscreenScreen;

TEST_F(Screen2D, CentredImageCoversItsHalfSizesAroundTheCentre) {
    WriteSolidPng("Data/Graphic/box.png", 101, 51, {255, 255, 255, 255});
    CComputerGraphic* graphic = CComputerGraphic::Create();
    graphic->images[0] = LoadImageFile("Data/Graphic/box.png");
    ASSERT_NE(graphic->images[0], -1);
    // The odd size pins the rounding: 101 / 2 = 50 and 51 / 2 = 25, so the picture covers 100 by
    // 50 pixels, from 480 - 50 to 480 + 50 across.
    EXPECT_EQ(graphic->DrawImageCentred(0, 480, 300, 1.0), 0);
    CComputerGraphic::Destroy();
    Capture();
    // (430, 275)-(530, 325): the last column and row inside are 529 and 324.
    EXPECT_TRUE(IsBright(Pixel(430, 275)));
    EXPECT_TRUE(IsBright(Pixel(529, 324)));
    EXPECT_FALSE(IsBright(Pixel(429, 300)));
    EXPECT_FALSE(IsBright(Pixel(530, 300)));
    EXPECT_FALSE(IsBright(Pixel(480, 274)));
    EXPECT_FALSE(IsBright(Pixel(480, 325)));
}

TEST_F(Screen2D, BlendOpacityScalesLaterDrawingOnly) {
    DrawRectangle(0, 0, 100, 100, PackColor(255, 255, 255), 1);  // under the blend: stays white
    SetBlendMode(1, 128);
    DrawRectangle(200, 0, 300, 100, PackColor(255, 255, 255), 1);
    SetBlendMode(1, 999);  // clamped to fully opaque
    DrawRectangle(400, 0, 500, 100, PackColor(255, 255, 255), 1);
    SetBlendMode(0, 0);
    Capture();
    EXPECT_EQ(Pixel(50, 50).r, 255);
    // White at 128 of 255 over the black screen leaves 128; the 2 allows for rounding.
    EXPECT_NEAR(Pixel(250, 50).r, 128, 2);
    EXPECT_EQ(Pixel(450, 50).r, 255);
}

TEST_F(Screen2D, TransparentFlagDecidesWhetherImageAlphaShows) {
    WriteSolidPng("Data/Graphic/glass.png", 8, 8, {255, 0, 0, 0});  // fully transparent red
    const int image = LoadImageFile("Data/Graphic/glass.png");
    ASSERT_NE(image, -1);
    DrawRectangle(0, 0, 960, 600, PackColor(0, 0, 255), 1);
    DrawImageStretched(100, 100, 200, 200, image, 1);
    // With the last argument 0 the alpha is ignored, so even a texel of alpha 0 hides the blue.
    DrawImageStretched(300, 100, 400, 200, image, 0);
    Capture();
    EXPECT_TRUE(IsBlue(Pixel(150, 150)));  // see-through
    EXPECT_FALSE(IsBlue(Pixel(350, 150)));  // painted over
}

TEST_F(Screen2D, HalfTransparentTexelsMixWithWhatIsBehind) {
    WriteSolidPng("Data/Graphic/tint.png", 8, 8, {255, 0, 0, 128});
    const int image = LoadImageFile("Data/Graphic/tint.png");
    ASSERT_NE(image, -1);
    DrawRectangle(0, 0, 960, 600, PackColor(0, 0, 255), 1);
    DrawImageStretched(100, 100, 200, 200, image, 1);
    SetBlendMode(1, 128);
    DrawImageStretched(300, 100, 400, 200, image, 1);
    SetBlendMode(0, 0);
    DrawImageStretched(500, 100, 600, 200, image, 0);
    Capture();
    const Rgba half = Pixel(150, 150), quarter = Pixel(350, 150), solid = Pixel(550, 150);
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_NEAR(half.b, 127, 3);
    // The texel's alpha and the blend opacity multiply: 128/255 * 128/255 is about 0.25, giving 64
    // red and leaving 191 of the blue.
    EXPECT_NEAR(quarter.r, 64, 3);
    EXPECT_NEAR(quarter.b, 191, 3);
    EXPECT_TRUE(IsRed(solid));
}

TEST_F(Screen2D, LaterDrawingPaintsOverEarlierInCallOrder) {
    WriteSolidPng("Data/Graphic/ground.png", 800, 600, {0, 255, 0, 255});
    WriteSolidPng("Data/Graphic/chip.png", 20, 20, {255, 255, 255, 255});
    const int ground = LoadImageFile("Data/Graphic/ground.png");
    const int chip = LoadImageFile("Data/Graphic/chip.png");
    DrawImageFacingCamera({0, 0, 0}, ground, 1);                 // 3D: screen 80..880
    DrawRectangle(0, 0, 120, 301, PackColor(255, 0, 0), 1);      // 2D panel over it
    // With the fixture's camera one unit is one pixel and z points up: x is 480 - 380 = 100 and y
    // is 300 - 150 = 150, give or take half of 20.
    DrawImageFacingCamera({-380, 0, 150}, chip, 1);              // 3D over the panel: screen 90..110, 140..160
    DrawRectangle(440, 280, 520, 320, PackColor(0, 0, 255), 0);  // 2D outline over the ground
    Capture();
    EXPECT_TRUE(IsRed(Pixel(85, 150)));
    EXPECT_TRUE(IsBright(Pixel(100, 150)));
    EXPECT_TRUE(IsGreen(Pixel(200, 150)));
    EXPECT_TRUE(IsBlue(Pixel(440, 300)));
    // The right edge is exclusive, so an outline to 520 has its last column at 519.
    EXPECT_TRUE(IsBlue(Pixel(519, 300)));
    EXPECT_TRUE(IsGreen(Pixel(441, 300)));  // an outline leaves the inside alone
}

TEST_F(Screen2D, InvalidImagesDrawNothingAndAreStillLogged) {
    SetCallLogging(true);
    EXPECT_EQ(DrawImageStretched(0, 0, 960, 600, -1, 1), -1);
    EXPECT_EQ(DrawImageFacingCamera({0, 0, 0}, 12345, 1), -1);
    EXPECT_EQ(DrawBillboard({0, 0, 0}, 0.5f, 0.5f, 40, 0, -1, 1, 0), -1);
    const auto& calls = CurrentFrameCalls();
    ASSERT_GE(calls.size(), 3u);
    // Counted from the end, since the frame's log may already hold earlier calls.
    const LoggedCall& stretched = calls[calls.size() - 3];
    EXPECT_EQ(stretched.name, "DrawImageStretched");
    EXPECT_EQ(stretched.args, (std::vector<double>{0, 0, 960, 600, -1, 1}));
    Capture();
    EXPECT_EQ(Pixel(480, 300).r + Pixel(480, 300).g + Pixel(480, 300).b, 0);
}
