// Real race frames drawn with OpenGL offscreen, four racers and items on each
// course. Set ZARNETTO_SCREENSHOT_DIR to keep the pictures for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

class OffscreenRace : public ::testing::Test {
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

class RaceScreens : public OffscreenRace, public ::testing::WithParamInterface<int> {};

TEST_P(RaceScreens, FourRacersWithItemsOnTheCourse) {
    const int courseIndex = GetParam();
    CCourse* course = CCourse::GetInstance();
    CItem* items = CItem::GetInstance();
    course->SelectCourse(courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) ASSERT_EQ(course->SetRacer(seat, seat), 0);
    course->race.lapCount = 3;
    sceneState = RaceSetup;
    CInput* input = CInput::GetInstance();
    game.Hold(input->keyBindings[0][Accelerate]);
    game.Hold(input->keyBindings[2][Accelerate]);
    ASSERT_TRUE(game.Frame());
    course->race.countdownFrames = 89;  // straight to the start signal
    game.RunFrames(50);
    for (int i = 0; i < 5; ++i) items->SpawnRandomItem();
    game.RunFrames(10);
    course->cars[1]->state.itemKind = SoySauce;
    course->cars[1]->state.itemFrames = 100;
    course->cars[3]->state.itemKind = Ikura;
    course->cars[3]->state.itemFrames = 60;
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

namespace {
// Relative luminance of a screen colour, as contrast between colours is judged.
double Luminance(const Rgb& c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// Every seat label, drawn over the course's grey track, has strokes that
// stand out from it as text should (3:1 at the least).
TEST_F(OffscreenRace, EverySeatLabelStandsOutOnGreyTrack) {
    ASSERT_TRUE(game.Frame());  // the window and its renderer come with the first frame
    const Rgb track = {200, 208, 214};  // the track of every course
    CCourse* course = CCourse::GetInstance();
    for (int seat = 0; seat < kSeatCount; ++seat) ASSERT_EQ(course->SetRacer(seat, seat), 0);
    ClearScreen(nullptr);
    DrawRectangle(0, 0, 960, 600, PackColor(track.r, track.g, track.b), 1);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course->cars[seat]->state.position = {-300.0 + 200.0 * seat, 0.0, 0.0};
        course->cars[seat]->DrawSeatLabel();
    }
    int width = 0, height = 0;
    const auto pixels = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 960);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // The label's top-left corner is 5 left of and 40 above the racer's centre.
        const int left = 480 - 300 + 200 * seat - 5 - 2, top = 300 - 40 - 2;
        double best = 1.0;
        for (int y = top; y < top + 30; ++y)
            for (int x = left; x < left + 30; ++x) best = std::max(best, Contrast(PixelAt(pixels, width, x, y), track));
        EXPECT_GE(best, 3.0) << seat + 1 << "P";
    }
}
