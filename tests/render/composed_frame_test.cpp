/*
 * Draws a menu page and a race view from the game's real pictures, font and model, to show that
 * the separate drawing calls work together in one frame. The fixture sets the overhead camera and
 * a font, each test layers its drawing from back to front, and SaveAndCheck writes the frame to
 * disk and loads it again. What is checked is mostly that the calls succeed and the saved picture
 * measures 960 x 600; how it looks is left to the eye. Tests whose pictures or model cannot be
 * loaded are skipped, not failed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/model/model.h"
#include "platform/system.h"
#include "platform/text/text.h"

// Whole frames from the game's own media, the way the menu and the race draw
// them. Set ZARNETTO_SCREENSHOT_DIR to keep the pictures for a look.
class ComposedFrame : public OffscreenScreen {
protected:
    void SetUp() override {
        OffscreenScreen::SetUp();
        if (IsSkipped()) return;
        SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
        // The font file is registered first, because the next call asks for the font by its family
        // name.
        AddPrivateFontFile("Data/Font/ume-tmo3.ttf");
        font_ = CreateFontToHandle("梅明朝", 30, -1, 2);
    }
    // Saves the frame, reads it back as an image and keeps a copy if asked.
    void SaveAndCheck(const std::string& name) {
        // An ASSERT leaves this helper only; the calling test goes on and is still marked as
        // failed.
        ASSERT_EQ(SaveScreenshot(name), 0);
        const int shot = LoadImageFile(name);
        int width = 0, height = 0;
        ASSERT_EQ(GetImageSize(shot, &width, &height), 0);
        EXPECT_EQ(width, 960);
        EXPECT_EQ(height, 600);
        // The directory must already exist: copy_file does not create it and throws, which fails
        // the test. An older picture of the same name is replaced.
        if (const char* dir = std::getenv("ZARNETTO_SCREENSHOT_DIR"))
            std::filesystem::copy_file(name, std::filesystem::path(dir) / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    int font_ = -1;
    Sandbox media_;
};

TEST_F(ComposedFrame, MenuPage) {
    const int background = LoadImageFile("Data/Graphic/sushitile_distort 5.png");
    const int title = LoadImageFile("Data/Graphic/titleZZZZZ.png");
    if (background == -1 || title == -1) GTEST_SKIP() << "menu pictures are missing";
    int width = 0, height = 0;
    GetImageSize(title, &width, &height);
    DrawImageStretched(0, 0, 960, 600, background, 1);
    // Centred on (480, 200) at its own size. Halves are whole numbers, so an odd width is drawn
    // one pixel narrower.
    DrawImageStretched(480 - width / 2, 200 - height / 2, 480 + width / 2, 200 + height / 2, title, 1);
    DrawTextWithFont(400, 420, "ゲーム開始", PackColor(0, 0, 0), font_);
    DrawTextWithFont(400, 470, "キー設定", PackColor(255, 0, 0), font_);
    Capture();
    int left, top, right, bottom;
    EXPECT_TRUE(FindBox(IsRed, &left, &top, &right, &bottom));  // the red menu line
    SaveAndCheck("menu.png");
}

TEST_F(ComposedFrame, RaceView) {
    const int course = LoadImageFile("Data/Graphic/bg_o_lane.png");
    const int sushi = LoadModelFile("Data/Model/sushi5.mqo");
    if (course == -1 || sushi == -1) GTEST_SKIP() << "course or model media are missing";
    const char* const tops[4] = {"tuna.png", "salmon2.png", "squid.png", "octopus.png"};
    const int panelColours[4] = {PackColor(239, 117, 188), PackColor(167, 107, 223), PackColor(234, 194, 71),
                                 PackColor(152, 220, 136)};
    const int slick = LoadImageFile("Data/Graphic/blackhole.png");
    const int item = LoadImageFile("Data/Graphic/sabi.png");
    DrawImageFacingCamera({0, 0, 0}, course, 1);
    for (int seat = 0; seat < 4; ++seat) {
        // Seats 0 and 1 are stacked on the left, 2 and 3 on the right. The panels take the 80
        // columns on each side that the 800 wide course picture leaves free.
        const int x = seat < 2 ? 0 : 880, y = seat % 2 ? 300 : 0;
        DrawRectangle(x, y, x + 81, y + 301, panelColours[seat], 1);
        DrawTextWithFont(x, y + 105, "すし" + std::to_string(seat + 1), PackColor(0, 0, 0), font_);
    }
    DrawBillboard({-100, 1, 100}, 0.5f, 0.5f, 32, 0, item, 1, 0);
    DrawBillboard({100, 1, 100}, 0.5f, 0.5f, 40, 0, slick, 1, 0);
    for (int seat = 0; seat < 4; ++seat) {
        // Each seat gets its own copy, so that its texture, hidden frame and matrix do not affect
        // the other three.
        const int copy = DuplicateModel(sushi);
        SetModelTextureImage(copy, GetMaterialTextureIndex(copy, 1),
                             LoadImageFile(std::string("Data/Graphic/") + tops[seat]), 1);
        SetModelFrameVisible(copy, 1, 0);
        const VectorD position{-150.0 + 100.0 * seat, 0, -120};
        SetModelMatrix(copy, MatrixMultiplyD(MatrixRotateYD(0.4 * seat), MatrixTranslateD(position)));
        EXPECT_EQ(DrawModel(copy), 0);
        // The label is placed in screen pixels, so the world position is converted by hand: seat 0
        // at x = -150, z = -120 gives 325 and 380, which is 40 above the model's own point.
        DrawTextWithFont(static_cast<int>(position.x - 5 + 480), static_cast<int>(300 - (position.z + 40)),
                         std::to_string(seat + 1) + "P", PackColor(255, 0, 0), font_);
    }
    // The blend is meant for the countdown picture alone and is set back right after it.
    SetBlendMode(1, 150);
    DrawImageStretched(400, 200, 600, 400, LoadImageFile("Data/Graphic/Count2.png"), 1);
    SetBlendMode(0, 0);
    SaveAndCheck("race.png");
}
