/*
 * Loads, measures, deletes and draws images on the headless backend, where no picture is rendered
 * and drawing calls are written to a log instead. The backend is chosen before the library starts,
 * and each test starts and ends the library itself. Loading hands out a handle that the other
 * calls take, with -1 as the answer for a bad file or handle.
 */
#include <gtest/gtest.h>

#include "offscreen_fixture.h"
#include "platform/call_log.h"
#include "platform/render/graphics.h"
#include "platform/system.h"

// Images without a GPU: decoded for their size only.
class HeadlessImages : public ::testing::Test {
protected:
    void SetUp() override {
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override { EndLibrary(); }
    Sandbox sandbox_{false};
};

TEST_F(HeadlessImages, LoadedImagesKnowTheirSize) {
    WriteSolidPng("Data/Graphic/wide.png", 101, 51, {10, 20, 30, 128});
    const int image = LoadImageFile("Data/Graphic/wide.png");
    ASSERT_NE(image, -1);
    int width = 0, height = 0;
    EXPECT_EQ(GetImageSize(image, &width, &height), 0);
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 51);
    EXPECT_EQ(DrawImageStretched(0, 0, 10, 10, image, 1), 0);
    EXPECT_EQ(DeleteImage(image), 0);
    // The handle is dead after the delete: asking for its size or deleting it again gives -1.
    EXPECT_EQ(GetImageSize(image, &width, &height), -1);
    EXPECT_EQ(DeleteImage(image), -1);
}

TEST_F(HeadlessImages, BadFilesGiveMinusOneWithoutHarm) {
    // Starts with the real PNG signature, so looking at the first bytes is not enough to turn it
    // down.
    sandbox_.WriteFile("Data/Graphic/garbage.png", "\x89PNG\r\n\x1a\n but not really a picture");
    sandbox_.WriteFile("Data/Graphic/empty.png", "");
    WriteSolidPng("Data/Graphic/whole.png", 16, 16, {1, 2, 3, 255});
    const std::string whole = sandbox_.ReadFile("Data/Graphic/whole.png");
    sandbox_.WriteFile("Data/Graphic/cut.png", whole.substr(0, whole.size() / 2));
    for (const char* path : {"Data/Graphic/missing.png", "Data/Graphic/garbage.png", "Data/Graphic/empty.png",
                             "Data/Graphic/cut.png", "", "/etc/passwd"})
        EXPECT_EQ(LoadImageFile(path), -1) << path;
    // Preset to 7 to show that a failed call leaves the caller's variable untouched.
    int width = 7, height = 7;
    EXPECT_EQ(GetImageSize(-1, &width, &height), -1);
    EXPECT_EQ(width, 7);
}

TEST_F(HeadlessImages, DrawingCallsAreLoggedWithTheirArguments) {
    WriteSolidPng("Data/Graphic/a.png", 4, 4, {255, 255, 255, 255});
    const int image = LoadImageFile("Data/Graphic/a.png");
    // Drops what was logged so far, so that index 0 is the first call below.
    ClearCallLog();
    SetBlendMode(1, 150);
    DrawImageStretched(400, 200, 600, 400, image, 1);
    DrawRectangle(0, 300, 81, 601, PackColor(167, 107, 223), 1);
    DrawBillboard({1.5f, 1, -2}, 0.5f, 0.5f, 32, 0, image, 1, 0);
    const auto& calls = CurrentFrameCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "SetBlendMode");
    EXPECT_EQ(calls[0].args, (std::vector<double>{1, 150}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{400, 200, 600, 400, static_cast<double>(image), 1}));
    EXPECT_EQ(calls[2].name, "DrawRectangle");
    // The colour follows the four corners and is packed as red, green, blue from the high byte
    // down: 10972127 here.
    EXPECT_EQ(calls[2].args[4], (167 << 16) | (107 << 8) | 223);
    EXPECT_EQ(calls[3].name, "DrawBillboard");
    // The position is logged as three separate numbers, which with the seven other arguments makes
    // ten; index 2 is its z.
    EXPECT_EQ(calls[3].args.size(), 10u);
    EXPECT_EQ(calls[3].args[2], -2);
}
