// Pictures are checked when loaded and decoded when first drawn: the check
// must turn away damaged files, and a file that passes it but still does not
// decode must only leave its picture out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/png_check.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

void PutBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Header(std::uint32_t width, std::uint32_t height) {
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    return header;
}

// A width x height RGBA picture of one colour; imageData replaces the
// compressed rows when given.
Bytes MakePng(std::uint32_t width, std::uint32_t height, const Bytes* imageData = nullptr) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(png, "IHDR", Header(width, height));
    Bytes rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (std::uint32_t x = 0; x < width; ++x) rows.insert(rows.end(), {0, 255, 0, 255});
    }
    Bytes packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    PutChunk(png, "IDAT", imageData ? *imageData : packed);
    PutChunk(png, "IEND", {});
    return png;
}

TEST(PngCheck, WholeFilesPassWithTheirSizeAndEveryDamageIsTurnedAway) {
    const Bytes whole = MakePng(3, 2);
    int width = 0, height = 0;
    ASSERT_TRUE(CheckPng(whole, &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);

    Bytes withTrailer = whole;
    withTrailer.insert(withTrailer.end(), {'x', 'y'});
    EXPECT_TRUE(CheckPng(withTrailer, &width, &height)) << "bytes after the end chunk are ignored";

    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(CheckPng(Bytes(whole.begin(), whole.begin() + length), &width, &height)) << "cut at " << length;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        Bytes damaged = whole;
        damaged[at] ^= 0x20;
        EXPECT_FALSE(CheckPng(damaged, &width, &height)) << "byte " << at << " changed";
    }
}

TEST(PngCheck, HeadersAndChunkOrderMustMakeSense) {
    Bytes noImageData = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(noImageData, "IHDR", Header(4, 4));
    PutChunk(noImageData, "IEND", {});
    Bytes headerNotFirst = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(headerNotFirst, "tEXt", {'a', 0, 'b'});
    const Bytes rest = MakePng(4, 4);
    headerNotFirst.insert(headerNotFirst.end(), rest.begin() + 8, rest.end());
    const struct {
        const char* what;
        Bytes png;
    } cases[] = {
        {"no image data", noImageData},
        {"header not first", headerNotFirst},
        {"zero width", MakePng(0, 4)},
        {"wider than any texture", MakePng(20000, 1, &rest)},
        {"taller than any texture", MakePng(1, 20000, &rest)},
    };
    for (const auto& c : cases) {
        int width = -1, height = -1;
        EXPECT_FALSE(CheckPng(c.png, &width, &height)) << c.what;
        EXPECT_EQ(width, -1) << c.what;
    }
}

using UndecodablePicture = OffscreenScreen;

TEST_F(UndecodablePicture, LoadsButIsLeftOutWhenDrawn) {
    const Bytes notDeflate = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes png = MakePng(8, 8, &notDeflate);
    sandbox_.WriteFile("Data/Graphic/broken.png", std::string(png.begin(), png.end()));
    const Bytes good = MakePng(8, 8);
    sandbox_.WriteFile("Data/Graphic/good.png", std::string(good.begin(), good.end()));
    const int broken = LoadImageFile("Data/Graphic/broken.png");
    const int fine = LoadImageFile("Data/Graphic/good.png");
    ASSERT_NE(broken, -1);
    ASSERT_NE(fine, -1);
    int width = 0, height = 0;
    EXPECT_EQ(GetImageSize(broken, &width, &height), 0);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(PrepareImage(broken), -1);
    EXPECT_EQ(PrepareImage(fine), 0);
    EXPECT_EQ(PrepareImage(-1), -1);
    EXPECT_EQ(DrawImageStretched(0, 0, 100, 100, broken, 1), -1);
    EXPECT_EQ(DrawImageStretched(0, 0, 100, 100, broken, 1), -1);
    EXPECT_EQ(DrawImageStretched(200, 0, 300, 100, fine, 1), 0);
    Capture();
    EXPECT_EQ(Pixel(50, 50).g, 0);
    EXPECT_TRUE(IsGreen(Pixel(250, 50)));
    EXPECT_EQ(DeleteImage(broken), 0);
}
}  // namespace
