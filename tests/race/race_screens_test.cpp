// Real race frames drawn with OpenGL offscreen, four racers and items on each
// course. Set ZARNETTO_SCREENSHOT_DIR to keep the pictures for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "menu/scene_state.h"
#include "input/input.h"
#include "race/course.h"
#include "race/item.h"
#include "platform/render/graphics.h"
#include "platform/random.h"
#include "platform/system.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
struct Rgb {
    int r, g, b;
};

Rgb PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}
}  // namespace

class RaceScreens : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        SetBackend(Backend::Offscreen);
        if (!game.Start()) GTEST_SKIP() << "no offscreen OpenGL";
        SeedRandom(7);
    }
    void TearDown() override {
        game.Stop();
        SetBackend(Backend::Headless);
    }
    Sandbox sandbox;
    HeadlessGame game;
};

TEST_P(RaceScreens, FourRacersWithItemsOnTheCourse) {
    const int courseIndex = GetParam();
    CCourse* course = CCourse::GetInstance();
    CItem* items = CItem::GetInstance();
    course->SelectCourse(courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) ASSERT_EQ(course->SetRacer(seat, seat), 0);
    course->lapCount = 3;
    sceneState = RaceSetup;
    CInput* input = CInput::GetInstance();
    game.Hold(input->keyBindings[0][Accelerate]);
    game.Hold(input->keyBindings[2][Accelerate]);
    ASSERT_TRUE(game.Frame());
    course->countdownFrames = 89;  // straight to the start signal
    game.RunFrames(50);
    for (int i = 0; i < 5; ++i) items->SpawnRandomItem();
    game.RunFrames(10);
    course->cars[1]->itemKind = SoySauce;
    course->cars[1]->itemFrames = 100;
    course->cars[3]->itemKind = Ikura;
    course->cars[3]->itemFrames = 60;
    game.RunFrames(30);
    ASSERT_EQ(sceneState, Racing);

    int width = 0, height = 0;
    const auto pixels = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 960);
    ASSERT_EQ(height, 600);
    // Each panel's top shows its seat colour.
    const int corners[4][2] = {{40, 20}, {40, 320}, {920, 20}, {920, 320}};
    const Rgb colours[4] = {{239, 117, 188}, {167, 107, 223}, {234, 194, 71}, {152, 220, 136}};
    for (int seat = 0; seat < 4; ++seat) {
        const Rgb seen = PixelAt(pixels, width, corners[seat][0], corners[seat][1]);
        EXPECT_NEAR(seen.r, colours[seat].r, 8) << "seat " << seat;
        EXPECT_NEAR(seen.g, colours[seat].g, 8) << "seat " << seat;
        EXPECT_NEAR(seen.b, colours[seat].b, 8) << "seat " << seat;
    }
    if (const char* dir = std::getenv("ZARNETTO_SCREENSHOT_DIR")) {
        const std::string name = "race-course" + std::to_string(courseIndex) + ".png";
        EXPECT_EQ(SaveScreenshot((std::filesystem::path(dir) / name).string()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Courses, RaceScreens, ::testing::Values(0, 1, 2));
