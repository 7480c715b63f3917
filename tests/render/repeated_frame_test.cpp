// A presented frame that repeats the one on the screen is not drawn again, and
// anything that could change the picture makes the next frame drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/system.h"

namespace {
class RepeatedFrames : public OffscreenScreen {
protected:
    void SetUp() override {
        OffscreenScreen::SetUp();
        // A skip in the base SetUp returns only from there, so without this test the picture would
        // be loaded with no library running.
        if (IsSkipped()) return;
        WriteSolidPng("Data/Graphic/red.png", 16, 16, {255, 0, 0, 255});
        image_ = LoadImageFile("Data/Graphic/red.png");
        ASSERT_NE(image_, -1);
    }

    // One frame of a quiet menu: background, a picture, the extra drawing.
    void PresentScene(const std::function<void()>& extra = [] {}) {
        ClearScreen(nullptr);
        DrawRectangle(0, 0, 960, 600, PackColor(0, 0, 255), 1);
        DrawImageStretched(100, 100, 200, 200, image_, 1);
        // The extra drawing comes last, so it lies over the background and the picture.
        extra();
        PresentFrame();
    }

    // Frames drawn by presenting the scene with the change, then once more unchanged.
    long long FramesDrawnBy(const std::function<void()>& change) {
        // The first scene may itself be drawn because of what an earlier case left behind; the
        // second settles the screen on this scene. Only then does counting start, so the result is
        // 0 or 1 for the one scene presented after the change.
        PresentScene();
        PresentScene();
        const long long before = DrawnFrameCount();
        change();
        PresentScene();
        return DrawnFrameCount() - before;
    }

    int image_ = -1;
};

TEST_F(RepeatedFrames, AnUnchangedFrameIsDrawnOnceAndStillReadsBackWhole) {
    const long long before = DrawnFrameCount();
    for (int frame = 0; frame < 10; ++frame) PresentScene();
    EXPECT_EQ(DrawnFrameCount() - before, 1);
    // This count is compared without a starting value, so it relies on the fresh start having
    // presented nothing yet.
    EXPECT_EQ(PresentedFrameCount(), 10);
    Capture();
    EXPECT_TRUE(IsRed(Pixel(150, 150)));
    EXPECT_TRUE(IsBlue(Pixel(500, 300)));
}

TEST_F(RepeatedFrames, AnythingThatChangesThePictureIsDrawn) {
    const struct {
        const char* what;
        std::function<void()> change;
        long long drawn;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a new texture, even one recycling a deleted name",
         [this] {
             // The new picture takes over image_, so the scene stays green for the later cases and
             // for the final check.
             DeleteImage(image_);
             WriteSolidPng("Data/Graphic/green.png", 16, 16, {0, 255, 0, 255});
             image_ = LoadImageFile("Data/Graphic/green.png");
         },
         1},
        {"the window exposed",
         [] {
             SDL_Event event{};
             event.type = SDL_WINDOWEVENT;
             event.window.event = SDL_WINDOWEVENT_EXPOSED;
             // The event only waits in SDL's queue until ProcessWindowMessages handles it.
             SDL_PushEvent(&event);
             ProcessWindowMessages();
         },
         1},
        {"skipping turned off", [] { SetRepeatedFramesSkipped(false); }, 1},
        {"the window resized", [] { SetWindowClientSize(800, 500); }, 1},
        {"fullscreen switched on", [] { ChangeWindowMode(0); }, 1},
    };
    for (const auto& c : cases) {
        // Turned on again for each case, as one of them switches it off.
        SetRepeatedFramesSkipped(true);
        EXPECT_EQ(FramesDrawnBy(c.change), c.drawn) << c.what;
    }
    SetRepeatedFramesSkipped(true);
    PresentScene();
    Capture();
    // 800 x 500 shows the screen at five sixths of its size.
    EXPECT_TRUE(IsGreen(Pixel(125, 125)));
}

TEST_F(RepeatedFrames, MovedOrFadedDrawingIsDrawn) {
    PresentScene();
    long long before = DrawnFrameCount();
    PresentScene([] { DrawRectangle(10, 10, 20, 20, PackColor(255, 255, 255), 1); });
    PresentScene([] { DrawRectangle(11, 10, 21, 20, PackColor(255, 255, 255), 1); });
    const auto faded = [] {
        SetBlendMode(1, 100);
        DrawRectangle(11, 10, 21, 20, PackColor(255, 255, 255), 1);
        // Puts the blend mode back, or the next scene's background would be blended too and differ
        // for that reason.
        SetBlendMode(0, 0);
    };
    PresentScene(faded);
    PresentScene([&] {
        SetCameraLookAt({0, 400, 0}, {0, 0, 0}, {0, 0, 1});
        faded();
    });
    // The three are the added rectangle, its move by one pixel and its fading. The fourth scene
    // repeats the fading under another camera, which flat drawing does not depend on.
    EXPECT_EQ(DrawnFrameCount() - before, 3) << "a camera move alone changes nothing drawn";
    before = DrawnFrameCount();
    PresentScene([this] { DrawImageFacingCamera({0, 0, 0}, image_, 1); });
    PresentScene([this] {
        // The camera still stands at 400 from above. Moving it to 520 changes the size of a
        // picture placed in the world, so the same call counts as a new frame: one for adding it,
        // one for the move.
        SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
        DrawImageFacingCamera({0, 0, 0}, image_, 1);
    });
    EXPECT_EQ(DrawnFrameCount() - before, 2);
}
}  // namespace
