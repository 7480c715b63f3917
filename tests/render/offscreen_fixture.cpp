/*
 * Runs one library lifetime per test against the offscreen backend: SetUp starts it through
 * StartScreen, Capture copies the back buffer, Pixel reads that copy, and TearDown ends it. Tests
 * that need another window, or a second start, end the library and call StartScreen again. The PNG
 * writers work without a running library.
 */
#include "offscreen_fixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "platform/render/graphics.h"
#include "platform/system.h"

void WriteSolidPng(const std::string& path, int width, int height, Rgba colour) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0);
    SDL_FreeSurface(surface);
}

void WriteTwoBandPng(const std::string& path, int width, int height, Rgba top, Rgba bottom) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    // An odd height gives the lower band the extra row: 5 rows split into 2 and 3.
    SDL_Rect upper{0, 0, width, height / 2}, lower{0, height / 2, width, height - height / 2};
    SDL_FillRect(surface, &upper, SDL_MapRGBA(surface->format, top.r, top.g, top.b, top.a));
    SDL_FillRect(surface, &lower, SDL_MapRGBA(surface->format, bottom.r, bottom.g, bottom.b, bottom.a));
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0);
    SDL_FreeSurface(surface);
}

void OffscreenScreen::SetUp() { StartScreen(960, 600); }

void OffscreenScreen::StartScreen(int windowWidth, int windowHeight) {
    SetBackend(Backend::Offscreen);
    // The library keeps its configuration from one start to the next.
    ChangeWindowMode(1);
    SetScreenMode(960, 600, 32, 60);
    SetWindowClientSize(windowWidth, windowHeight);
    // The skip returns from this function only, so callers must test IsSkipped() before they draw.
    if (StartLibrary() != 0) GTEST_SKIP() << "no offscreen OpenGL 3.3: " << SDL_GetError();
    SetDrawTarget(-2);
    ClearScreen(nullptr);
}

void OffscreenScreen::TearDown() {
    // A test may have ended the library itself, or never got it started.
    if (IsLibraryRunning()) EndLibrary();
    SetBackend(Backend::Headless);
}

void OffscreenScreen::Capture() { pixels_ = ReadBackBuffer(&width_, &height_); }

Rgba OffscreenScreen::Pixel(int x, int y) const {
    // Outside the capture, or before one, the answer is all zero, which passes for black.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
