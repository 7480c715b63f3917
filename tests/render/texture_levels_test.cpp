// Pictures drawn smaller than their size are filtered from smaller copies the
// game makes itself; what the textures take is counted as they come and go;
// the first page's pictures are ready before the window is, and a picture let
// go draws the same when it comes back.
#include <gtest/gtest.h>
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "offscreen_fixture.h"
#include "platform/render/gl_texture.h"
#include "platform/render/graphics.h"
#include "platform/system.h"

namespace {
using TextureLevels = OffscreenScreen;

SDL_Surface* MakeSurface(int width, int height, const std::vector<std::uint8_t>& rgba) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + y * width * 4, width * 4, static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
    return surface;
}

std::vector<std::uint8_t> ReadLevel(unsigned texture, int level, int* width, int* height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(*width) * *height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}
}  // namespace

TEST_F(TextureLevels, EachSmallerCopyIsTheMeanOfWhatItCoversDownToOneTexel) {
    // 4 x 2, opaque: columns of 0, 40, 80, 120 red over a second row twice as bright in green.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {std::uint8_t(x * 40), std::uint8_t(y * 100), 10, 255});
    SDL_Surface* surface = MakeSurface(4, 2, rgba);
    const std::size_t before = TextureBytes();
    bool opaque = false;
    const unsigned texture = UploadTexture(surface, false, &opaque, true);
    SDL_FreeSurface(surface);
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(opaque);
    EXPECT_EQ(TextureBytes() - before, (8u + 2u + 1u) * 4u) << "4 x 2, 2 x 1 and 1 x 1 texels";

    int width = 0, height = 0;
    const std::vector<std::uint8_t> half = ReadLevel(texture, 1, &width, &height);
    ASSERT_EQ(width, 2);
    ASSERT_EQ(height, 1);
    EXPECT_EQ(half, (std::vector<std::uint8_t>{20, 50, 10, 255, 100, 50, 10, 255}));
    const std::vector<std::uint8_t> last = ReadLevel(texture, 2, &width, &height);
    ASSERT_EQ(width, 1);
    ASSERT_EQ(height, 1);
    EXPECT_EQ(last, (std::vector<std::uint8_t>{60, 50, 10, 255}));

    DeleteTexture(texture);
    EXPECT_EQ(TextureBytes(), before);
}

TEST_F(TextureLevels, SeeThroughTexelsAreAveragedPremultipliedAndOddSizesStillReachOneTexel) {
    // 3 x 1: white at full, half and no opacity.
    SDL_Surface* surface = MakeSurface(3, 1, {255, 255, 255, 255, 255, 255, 255, 128, 255, 255, 255, 0});
    bool opaque = true;
    const unsigned texture = UploadTexture(surface, false, &opaque, true);
    SDL_FreeSurface(surface);
    ASSERT_NE(texture, 0u);
    EXPECT_FALSE(opaque);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> half = ReadLevel(texture, 1, &width, &height);
    ASSERT_EQ(width, 1);
    ASSERT_EQ(height, 1);
    // The first two texels, premultiplied (255 and 128), averaged; the odd third is left out.
    EXPECT_EQ(half, (std::vector<std::uint8_t>{192, 192, 192, 192}));
    DeleteTexture(texture);
}

namespace {
class PicturesComingAndGoing : public OffscreenScreen {
protected:
    void SetUp() override {}
};
}  // namespace

TEST_F(PicturesComingAndGoing, FirstPicturesAreReadyAtOnceAndAPictureLetGoDrawsTheSameAgain) {
    WriteTwoBandPng("Data/Graphic/first.png", 64, 32, {255, 0, 0, 255}, {0, 255, 0, 255});
    WriteTwoBandPng("Data/Graphic/later.png", 64, 32, {0, 0, 255, 255}, {0, 255, 0, 255});
    SetFirstPictures({"Data/Graphic/first.png", "Data/Graphic/never-there.png"});
    StartScreen(960, 600);
    if (IsSkipped()) return;
    const int first = LoadImageFile("Data/Graphic/first.png");
    const int later = LoadImageFile("Data/Graphic/later.png");
    ASSERT_NE(first, -1);
    ASSERT_NE(later, -1);
    EXPECT_EQ(LoadImageFile("Data/Graphic/never-there.png"), -1);
    int width = 0, height = 0;
    ASSERT_EQ(GetImageSize(first, &width, &height), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(DecodeImageAhead(later), 0);

    const auto drawBoth = [&] {
        ClearScreen(nullptr);
        DrawImageStretched(0, 0, 64, 32, first, 1);
        DrawImageStretched(100, 0, 164, 32, later, 1);
        Capture();
        EXPECT_EQ(Pixel(30, 5).r, 255);
        EXPECT_TRUE(IsGreen(Pixel(30, 25)));
        EXPECT_EQ(Pixel(130, 5).b, 255);
        EXPECT_TRUE(IsGreen(Pixel(130, 25)));
    };
    drawBoth();
    const std::size_t bothDrawn = TextureBytes();
    EXPECT_EQ(ReleaseImagePixels(first), 0);
    EXPECT_LT(TextureBytes(), bothDrawn);
    EXPECT_EQ(ReleaseImagePixels(-5), -1);
    drawBoth();
    EXPECT_EQ(TextureBytes(), bothDrawn);

    // A picture of one colour (a fade) takes one texel and draws the same.
    WriteSolidPng("Data/Graphic/fade.png", 96, 60, {0, 0, 255, 128});
    const int fade = LoadImageFile("Data/Graphic/fade.png");
    ASSERT_EQ(PrepareImage(fade), 0);
    EXPECT_EQ(TextureBytes(), bothDrawn + 4);
    ClearScreen(nullptr);
    DrawImageStretched(0, 0, 200, 100, fade, 1);
    Capture();
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{100, 50}, std::pair{198, 98}}) {
        EXPECT_NEAR(Pixel(x, y).b, 128, 2) << x << "," << y;
        EXPECT_EQ(Pixel(x, y).r, 0);
    }
    EXPECT_EQ(Pixel(250, 50).b, 0);
}

// A picture of over a million texels drawn at a third of its size (the title
// logo) keeps only the copies from half its size down, yet draws exactly as
// with all of them; drawn at full size it is made again whole.
TEST_F(TextureLevels, ALargePictureDrawnSmallKeepsOnlyTheCopiesItShows) {
    constexpr int kWidth = 1200, kHeight = 900;
    // Fine diagonal stripes of three colours: each copy looks different.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int band = (x + 2 * y) / 3 % 3;
            rgba.insert(rgba.end(), {std::uint8_t(band == 0 ? 250 : 20), std::uint8_t(band == 1 ? 230 : 30),
                                     std::uint8_t(band == 2 ? 210 : 40), 255});
        }
    ASSERT_TRUE(WritePngFile("Data/Graphic/large.png", kWidth, kHeight, rgba));
    const auto drawSmall = [&](int image) {
        ClearScreen(nullptr);
        DrawImageStretched(0, 0, kWidth / 3, kHeight / 3, image, 1);
        Capture();
        std::vector<Rgba> seen;
        for (int y = 2; y < kHeight / 3 - 2; y += 7)
            for (int x = 2; x < kWidth / 3 - 2; x += 5) seen.push_back(Pixel(x, y));
        return seen;
    };
    const std::size_t before = TextureBytes();
    const std::size_t whole = std::size_t{kWidth} * kHeight * 4;

    const int picture = LoadImageFile("Data/Graphic/large.png");
    const std::vector<Rgba> fromPart = drawSmall(picture);
    EXPECT_GT(TextureBytes() - before, whole / 4);
    EXPECT_LT(TextureBytes() - before, whole / 3) << "no full-size copy";
    ClearScreen(nullptr);
    DrawImageStretched(0, 0, kWidth, kHeight, picture, 1);
    EXPECT_GT(TextureBytes() - before, whole);
    const std::vector<Rgba> fromAll = drawSmall(picture);
    ASSERT_EQ(fromPart.size(), fromAll.size());
    int largestDifference = 0;
    for (std::size_t i = 0; i < fromAll.size(); ++i)
        for (const auto& [a, b] : {std::pair{fromPart[i].r, fromAll[i].r}, std::pair{fromPart[i].g, fromAll[i].g},
                                   std::pair{fromPart[i].b, fromAll[i].b}})
            largestDifference = std::max(largestDifference, std::abs(int(a) - int(b)));
    EXPECT_LE(largestDifference, 1);
    // Not one flat colour: the copies drawn do differ from the stripes' own.
    EXPECT_NE(fromAll.front().r, 250);
    DeleteImage(picture, 0);
    EXPECT_EQ(TextureBytes(), before);
}

// A screen-sized picture drawn at its size or larger, stretched or as a
// race's background facing the camera, keeps none of its smaller copies;
// drawn smaller, it is made again with them.
TEST_F(TextureLevels, AScreenSizedPictureGetsItsSmallerCopiesOnlyWhenDrawnSmaller) {
    constexpr int kWidth = 800, kHeight = 600;
    WriteTwoBandPng("Data/Graphic/screen.png", kWidth, kHeight, {255, 0, 0, 255}, {0, 0, 255, 255});
    const std::size_t whole = std::size_t{kWidth} * kHeight * 4;
    const std::size_t before = TextureBytes();
    const int picture = LoadImageFile("Data/Graphic/screen.png");
    ASSERT_NE(picture, -1);
    ASSERT_EQ(PrepareImage(picture), 0);
    EXPECT_EQ(TextureBytes() - before, whole) << "prepared for its own size";
    SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
    ClearScreen(nullptr);
    ASSERT_EQ(DrawImageFacingCamera({0, 0, 0}, picture, 1), 0);  // one texel a pixel
    ASSERT_EQ(DrawImageStretched(0, 0, 960, 600, picture, 1), 0);
    EXPECT_EQ(TextureBytes() - before, whole);
    Capture();
    EXPECT_TRUE(IsRed(Pixel(480, 100)));
    EXPECT_TRUE(IsBlue(Pixel(480, 500)));

    ClearScreen(nullptr);
    ASSERT_EQ(DrawImageStretched(0, 0, 400, 300, picture, 1), 0);
    EXPECT_GT(TextureBytes() - before, whole + whole / 4) << "the smaller copies too";
    Capture();
    EXPECT_TRUE(IsRed(Pixel(200, 50)));
    EXPECT_TRUE(IsBlue(Pixel(200, 250)));
    DeleteImage(picture, 0);
    EXPECT_EQ(TextureBytes(), before);
}

// The game's pictures are read again from their files when they come back;
// one whose file has gone meanwhile draws nothing, as a missing one does.
TEST_F(TextureLevels, APictureWhoseFileIsGoneWhenItComesBackDrawsNothing) {
    WriteTwoBandPng("Data/Graphic/gone.png", 64, 32, {255, 0, 0, 255}, {0, 255, 0, 255});
    const int picture = LoadImageFile("Data/Graphic/gone.png");
    ASSERT_EQ(PrepareImage(picture), 0);
    ASSERT_EQ(ReleaseImagePixels(picture), 0);
    std::remove("Data/Graphic/gone.png");
    EXPECT_EQ(PrepareImage(picture), -1);
    ClearScreen(nullptr);
    EXPECT_EQ(DrawImageStretched(0, 0, 64, 32, picture, 1), -1);
    DeleteImage(picture, 0);
}

// An animated background's frames share one texture, changed where they
// differ: each draws exactly as it does on its own, in any order, and the
// frames take one frame's texture. Letting one go ends the sharing; frames
// that cannot share (sizes differ) say so.
TEST_F(TextureLevels, AnimatedFramesShareOneTextureAndDrawExactlyAsAlone) {
    constexpr int kWidth = 800, kHeight = 600, kFrames = 3;
    std::vector<int> frames;
    for (int k = 0; k < kFrames; ++k) {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(std::size_t{kWidth} * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Each frame's own square over a ground that varies texel by texel.
                const bool square = x >= 200 + 60 * k && x < 240 + 60 * k && y >= 300 && y < 340;
                rgba.insert(rgba.end(), {std::uint8_t(square ? 80 * k : x * 255 / kWidth),
                                         std::uint8_t(square ? 255 - 80 * k : y * 255 / kHeight),
                                         std::uint8_t(square ? 40 : (x ^ y) & 255), 255});
            }
        const std::string path = "Data/Graphic/frame" + std::to_string(k) + ".png";
        ASSERT_TRUE(WritePngFile(path, kWidth, kHeight, rgba));
        frames.push_back(LoadImageFile(path));
        ASSERT_NE(frames.back(), -1);
    }
    SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
    const auto draw = [&](int frame) {
        ClearScreen(nullptr);
        EXPECT_EQ(DrawImageFacingCamera({0, 0, 0}, frame, 1), 0);
        Capture();
        std::vector<std::uint8_t> seen;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 960; ++x) {
                const Rgba p = Pixel(x, y);
                seen.insert(seen.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
            }
        return seen;
    };
    std::vector<std::vector<std::uint8_t>> alone;
    for (int frame : frames) {
        alone.push_back(draw(frame));
        ReleaseImagePixels(frame);
    }
    EXPECT_NE(alone[0], alone[1]);

    const std::size_t before = TextureBytes();
    const std::size_t one = std::size_t{kWidth} * kHeight * 4;
    ASSERT_EQ(ShareImageFrames(frames), 0);
    EXPECT_EQ(TextureBytes() - before, one);
    for (int n : {2, 0, 1, 2, 1}) EXPECT_TRUE(draw(frames[n]) == alone[n]) << "frame " << n;
    EXPECT_EQ(TextureBytes() - before, one);

    ReleaseImagePixels(frames[1]);
    EXPECT_EQ(TextureBytes(), before);
    EXPECT_TRUE(draw(frames[2]) == alone[2]);
    EXPECT_TRUE(draw(frames[0]) == alone[0]);
    EXPECT_EQ(TextureBytes() - before, 2 * one) << "each on its own again";

    WriteSolidPng("Data/Graphic/other.png", 400, 300, {0, 0, 255, 255});
    const int other = LoadImageFile("Data/Graphic/other.png");
    EXPECT_EQ(ShareImageFrames({frames[0], other}), -1);
    EXPECT_EQ(ShareImageFrames({frames[0]}), -1);
    for (int frame : frames) DeleteImage(frame, 0);
    DeleteImage(other, 0);
    EXPECT_EQ(TextureBytes(), before);
}
