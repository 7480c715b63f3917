#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "offscreen_fixture.h"
#include "platform/render/gl_programs.h"
#include "platform/render/graphics.h"
#include "platform/system.h"

using KeptPrograms = OffscreenScreen;

namespace {
// A half-transparent red picture over white: the colour shows the program's
// whole work (texture, premultiplied alpha, blending).
Rgba DrawnPixel() {
    DrawRectangle(0, 0, 200, 200, PackColor(255, 255, 255), 1);
    const int image = LoadImageFile("Data/Graphic/half.png");
    EXPECT_NE(image, -1);
    DrawImageStretched(0, 0, 100, 100, image, 1);
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    pixels = ReadBackBuffer(&width, &height);
    DeleteImage(image, 0);
    const std::uint8_t* p = &pixels[(50 * static_cast<std::size_t>(width) + 50) * 4];
    return {p[0], p[1], p[2], p[3]};
}
}  // namespace

// A start keeps the programs it built; the next loads them and draws the
// same; a kept program that is damaged, cut short or from other sources is
// compiled again, never drawn with.
TEST_F(KeptPrograms, ALaterStartDrawsTheSameFromKeptOrDamagedPrograms) {
    WriteSolidPng("Data/Graphic/half.png", 4, 4, {255, 0, 0, 128});
    EndLibrary();
    const std::filesystem::path folder = sandbox_.Path("kept");
    std::filesystem::create_directories(folder);
    KeepProgramsIn(folder.string());
    const std::filesystem::path kept = folder / "Program1.bin";
    const auto drawAfterStart = [&] {
        StartScreen(960, 600);
        const Rgba pixel = DrawnPixel();
        EndLibrary();
        return pixel;
    };
    const Rgba built = drawAfterStart();
    ASSERT_TRUE(std::filesystem::exists(kept));
    EXPECT_NEAR(built.r, 255, 2);
    EXPECT_NEAR(built.g, 127, 3);

    std::ifstream in(kept, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string damaged = whole, otherKey = whole;
    damaged[damaged.size() / 2 + 8] ^= 0x5a;
    otherKey[8] ^= 1;  // the key, after the four letters and their padding
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"kept whole", whole},
        {"a byte changed inside", damaged},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"for other sources or another driver", otherKey},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << c.content;
        const Rgba again = drawAfterStart();
        EXPECT_EQ(again.r, built.r);
        EXPECT_EQ(again.g, built.g);
        EXPECT_EQ(again.b, built.b);
    }
    KeepProgramsIn("");
    StartScreen(960, 600);
}
