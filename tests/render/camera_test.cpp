/*
 * Checks the mapping from world to screen by drawing pictures of known size, capturing the frame
 * and measuring the box of matching pixels. The fixture places the eye 520 units above the origin,
 * and each test then goes through the same steps: write a solid picture, load it, draw it in the
 * world, Capture, FindBox. FindBox reads what Capture took, so a new drawing needs a new capture.
 * Box edges are inclusive, hence the + 1 in widths and centres.
 */
#include <gtest/gtest.h>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/system.h"

// The game's overhead camera: one world unit per pixel on the ground around
// the screen centre, +x to the right and +z to the top.
class OverheadCamera : public OffscreenScreen {
protected:
    void SetUp() override {
        OffscreenScreen::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for here
        // before the camera is touched.
        if (IsSkipped()) return;
        SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
    }
};

TEST_F(OverheadCamera, BackgroundImageCoversTheScreenBetweenThePanels) {
    // 800 pixels centred on x = 480 cover 80 to 879, which leaves 80 columns free on each side.
    WriteSolidPng("Data/Graphic/bg.png", 800, 600, {255, 255, 255, 255});
    const int image = LoadImageFile("Data/Graphic/bg.png");
    ASSERT_EQ(DrawImageFacingCamera({0, 0, 0}, image, 1), 0);
    Capture();
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsBright, &left, &top, &right, &bottom));
    EXPECT_EQ(left, 80);
    EXPECT_EQ(right, 879);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 599);
}

TEST_F(OverheadCamera, GroundPointsLandOnePixelPerWorldUnitFromTheCentre) {
    struct Case {
        VectorF world;
        int screenX, screenY;
    };
    // Screen x is 480 + world x and screen y is 300 - world z, so (-250, -150) lands at (230,
    // 450).
    const Case cases[] = {{{0, 0, 0}, 480, 300}, {{100, 0, 0}, 580, 300}, {{0, 0, 100}, 480, 200},
                          {{-250, 0, -150}, 230, 450}};
    WriteSolidPng("Data/Graphic/dot.png", 10, 10, {255, 255, 255, 255});
    const int dot = LoadImageFile("Data/Graphic/dot.png");
    for (const Case& c : cases) {
        // Wipes the previous dot; otherwise the box would stretch over both.
        ClearScreen(nullptr);
        ASSERT_EQ(DrawBillboard(c.world, 0.5f, 0.5f, 10.0f, 0.0f, dot, 1, 0), 0);
        Capture();
        int left, top, right, bottom;
        ASSERT_TRUE(FindBox(IsBright, &left, &top, &right, &bottom));
        EXPECT_NEAR((left + right + 1) / 2.0, c.screenX, 0.5) << c.world.x << "," << c.world.z;
        EXPECT_NEAR((top + bottom + 1) / 2.0, c.screenY, 0.5) << c.world.x << "," << c.world.z;
        EXPECT_EQ(right - left + 1, 10);
    }
}

TEST_F(OverheadCamera, RaisedObjectsLookLargerAndFurtherOut) {
    WriteSolidPng("Data/Graphic/dot.png", 10, 10, {255, 255, 255, 255});
    const int dot = LoadImageFile("Data/Graphic/dot.png");
    DrawBillboard({200, 52, 0}, 0.5f, 0.5f, 40.0f, 0.0f, dot, 1, 0);  // 468 units from the eye
    Capture();
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsBright, &left, &top, &right, &bottom));
    // Size and offset from the centre both grow by 520 / 468, about 1.11: the width becomes 44.4
    // and the centre 480 + 222.2.
    EXPECT_NEAR(right - left + 1, 40 * 520.0 / 468.0, 1.0);
    EXPECT_NEAR((left + right + 1) / 2.0, 480 + 200 * 520.0 / 468.0, 1.0);
}

TEST_F(OverheadCamera, BillboardAnchorAndTurn) {
    // Left half red, right half blue, 20 x 10.
    WriteSolidPng("Data/Graphic/red.png", 20, 10, {255, 0, 0, 255});
    const int red = LoadImageFile("Data/Graphic/red.png");
    // Anchored at its top-left corner: hangs right of and below the point.
    DrawBillboard({0, 0, 0}, 0.0f, 0.0f, 40.0f, 0.0f, red, 1, 0);
    Capture();
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));
    EXPECT_EQ(left, 480);
    EXPECT_EQ(top, 300);
    EXPECT_EQ(right, 519);
    EXPECT_EQ(bottom, 319);  // height by the picture's aspect

    ClearScreen(nullptr);
    // Turned about its middle, the 40 x 20 shape measures 20 x 40. A turn the other way would give
    // the same box.
    DrawBillboard({0, 0, 0}, 0.5f, 0.5f, 40.0f, 1.5707963f, red, 1, 0);  // a quarter turn stands it upright
    Capture();
    ASSERT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));
    EXPECT_EQ(right - left + 1, 20);
    EXPECT_EQ(bottom - top + 1, 40);
}
