// Pictures are checked when loaded and decoded once, when first needed: the
// check at load turns away damaged files; the full check (for pictures from
// outside the game's media) also every picture whose pixels would not decode.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/png_check.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// PNG stores its integers most significant byte first: 3 becomes 0, 0, 0, 3.
void PutBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends one chunk: length, four-letter type, data, checksum. The length counts the data alone,
// while the CRC covers type and data but not the length, which is why both are joined in body
// first.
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
    // The five bytes are bit depth, colour type (6 is RGB with alpha), compression, filter and
    // interlace; with the two sizes they make the 13 bytes of an IHDR.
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
    // compressBound gives the worst-case size, which compress needs as room. It then writes the
    // real size back into packedSize, and the resize drops the unused tail.
    Bytes packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    // The replacement goes in as it is, but its chunk still gets a correct length and CRC, so a
    // test can have whole chunks around unusable pixels.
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

    // Tries every proper prefix, from the empty file to one byte short of the whole.
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(CheckPng(Bytes(whole.begin(), whole.begin() + length), &width, &height)) << "cut at " << length;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        Bytes damaged = whole;
        // Flips one bit. In a chunk's type this turns IDAT into iDAT, a well-formed name that the
        // chunk's CRC no longer matches; in the data or the CRC itself the two disagree as well.
        damaged[at] ^= 0x20;
        EXPECT_FALSE(CheckPng(damaged, &width, &height)) << "byte " << at << " changed";
        EXPECT_FALSE(CheckPngChunks(damaged, &width, &height)) << "byte " << at << " changed (chunks)";
    }
}

TEST(PngCheck, HeadersAndChunkOrderMustMakeSense) {
    Bytes noImageData = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(noImageData, "IHDR", Header(4, 4));
    PutChunk(noImageData, "IEND", {});
    Bytes headerNotFirst = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(headerNotFirst, "tEXt", {'a', 0, 'b'});
    const Bytes rest = MakePng(4, 4);
    // Skips the 8 signature bytes of the second picture, so the file has one signature, then tEXt,
    // then an otherwise complete picture.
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
        // Starting from -1 shows whether a refused picture leaves the caller's width untouched.
        int width = -1, height = -1;
        EXPECT_FALSE(CheckPng(c.png, &width, &height)) << c.what;
        EXPECT_EQ(width, -1) << c.what;
    }
}

// Like Header, but with free depth, colour type and interlace. Nothing checks that they fit
// together, so the cases below can also ask for combinations PNG does not allow.
Bytes HeaderOf(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
               std::uint8_t interlace = 0) {
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {depth, colour, 0, 0, interlace});
    return header;
}

// Rows of the given widths in bytes, each after its filter byte (0 = none).
Bytes RowsOf(std::initializer_list<std::size_t> rowBytes, std::uint8_t filter = 0) {
    Bytes rows;
    for (std::size_t bytes : rowBytes) {
        rows.push_back(filter);
        // The pattern 0, 255, 0, 255 is one opaque green pixel when read as 8-bit RGBA; for other
        // formats it is merely filler of the right length.
        for (std::size_t i = 0; i < bytes; ++i) rows.push_back(i % 4 == 1 || i % 4 == 3 ? 255 : 0);
    }
    return rows;
}

Bytes Deflated(const Bytes& raw) {
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    return packed;
}

// A PNG of that header and image data, with a palette when given, the image
// data split into `pieces` chunks.
Bytes Assembled(const Bytes& header, const Bytes& imageData, const Bytes& palette = {}, std::size_t pieces = 1) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(png, "IHDR", header);
    if (!palette.empty()) PutChunk(png, "PLTE", palette);
    // Rounds up so that no more than the asked number of chunks comes out: 20 bytes in 3 pieces
    // gives a step of 7 and chunks of 7, 7 and 6 bytes. Empty image data yields no IDAT at all.
    const std::size_t step = (imageData.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < imageData.size(); at += step)
        PutChunk(png, "IDAT", Bytes(imageData.begin() + at, imageData.begin() + std::min(at + step, imageData.size())));
    PutChunk(png, "IEND", {});
    return png;
}

bool Decodes(const Bytes& png) {
    // The stream reads straight from png without copying, so the bytes must stay alive until the
    // load returns. The 1 passed to IMG_Load_RW makes it close the stream, also on failure.
    SDL_RWops* stream = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* surface = IMG_Load_RW(stream, 1);
    if (surface) SDL_FreeSurface(surface);
    return surface != nullptr;
}

// The check at load and the decoder at first draw must agree on every picture.
TEST(PngCheck, PassesExactlyThePicturesWhosePixelsDecode) {
    // Three RGBA pixels take 12 bytes, and the filter byte makes each row 13, so the four rows are
    // 52 bytes in all.
    const Bytes rgba3x4 = RowsOf({12, 12, 12, 12});
    Bytes badFilter = rgba3x4;
    // Index 13 is the filter byte of the second row, right after the 13 bytes of the first. PNG
    // defines filters 0 to 4, so 5 is the first unknown one.
    badFilter[13] = 5;
    const Bytes packed = Deflated(rgba3x4);
    Bytes wrongStreamChecksum = packed;
    // A zlib stream ends with a checksum of the unpacked data; changing its last byte leaves the
    // compressed rows themselves intact.
    wrongStreamChecksum.back() ^= 0x55;
    Bytes extra = rgba3x4;
    extra.insert(extra.end(), 40, 7);
    // A 3 x 3 picture interlaced: the seven passes hold rows 1, 1, 2, 1, 1 and 3 pixels wide.
    const Bytes interlaced = RowsOf({4, 4, 8, 4, 4, 12});
    // Row lengths follow from the format, rounded up to whole bytes: nine one-bit pixels need 2
    // bytes, and three RGB pixels at four bits are 36 bits, so 5 bytes. The order of the cases
    // matters, because two are picked by index after the loop.
    const struct {
        const char* what;
        Bytes png;
        bool passes;
    } cases[] = {
        {"whole", Assembled(Header(3, 4), packed), true},
        {"split over three chunks", Assembled(Header(3, 4), packed, {}, 3), true},
        {"more data after the last row", Assembled(Header(3, 4), Deflated(extra)), true},
        {"interlaced", Assembled(HeaderOf(3, 3, 8, 6, 1), Deflated(interlaced)), true},
        {"palette", Assembled(HeaderOf(3, 1, 8, 3), Deflated(RowsOf({3}, 0)), {0, 255, 0}), true},
        {"one bit grey, 9 wide", Assembled(HeaderOf(9, 2, 1, 0), Deflated(RowsOf({2, 2}))), true},
        {"not deflate", Assembled(Header(3, 4), {1, 2, 3, 4, 5, 6, 7, 8}), false},
        {"a row short", Assembled(Header(3, 4), Deflated(RowsOf({12, 12, 12}))), false},
        {"a byte short", Assembled(Header(3, 4), Deflated(Bytes(rgba3x4.begin(), rgba3x4.end() - 1))), false},
        {"stream cut off", Assembled(Header(3, 4), Bytes(packed.begin(), packed.end() - 9)), false},
        {"unknown row filter", Assembled(Header(3, 4), Deflated(badFilter)), false},
        {"interlaced header, plain rows", Assembled(HeaderOf(3, 3, 8, 6, 1), Deflated(RowsOf({12, 12, 12}))), false},
        {"palette picture without a palette", Assembled(HeaderOf(3, 1, 8, 3), Deflated(RowsOf({3}))), false},
        {"RGB of four bits", Assembled(HeaderOf(3, 1, 4, 2), Deflated(RowsOf({5}))), false},
        {"unknown interlace", Assembled(HeaderOf(3, 4, 8, 6, 2), packed), false},
    };
    for (const auto& c : cases) {
        int width = -1, height = -1;
        EXPECT_EQ(CheckPng(c.png, &width, &height), c.passes) << c.what;
        // Asks the real decoder too, so a wrong expectation in the table cannot pass just because
        // the check shares it.
        EXPECT_EQ(Decodes(c.png), c.passes) << c.what << " (decoder)";
        if (c.passes) {
            EXPECT_TRUE(CheckPngChunks(c.png, &width, &height)) << c.what;
        }
    }
    // Only inflating finds pixels that are not there.
    int chunkWidth = 0, chunkHeight = 0;
    // Cases 6 and 7 are "not deflate" and "a row short": their chunks are well formed, so the
    // chunk check accepts what the full check refuses. A case inserted before them shifts these
    // indices.
    EXPECT_TRUE(CheckPngChunks(cases[6].png, &chunkWidth, &chunkHeight)) << cases[6].what;
    EXPECT_TRUE(CheckPngChunks(cases[7].png, &chunkWidth, &chunkHeight)) << cases[7].what;
    // Past the last row the decoder does not look, so neither does the check.
    const Bytes tail = Assembled(Header(3, 4), wrongStreamChecksum);
    int width = 0, height = 0;
    // Compares the two answers instead of fixing one, since only their agreement matters here.
    EXPECT_EQ(CheckPng(tail, &width, &height), Decodes(tail)) << "wrong stream checksum";
}

using UndecodablePicture = OffscreenScreen;

// Chunks whole, pixels not: the picture is found out when it is decoded, the
// once it is needed, and from then on draws nothing, as a missing one does.
TEST_F(UndecodablePicture, DrawsNothingLikeAMissingFile) {
    // Eight bytes that are no zlib stream; MakePng wraps them in a chunk with a valid CRC, so
    // loading succeeds and only decoding fails.
    const Bytes notDeflate = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes png = MakePng(8, 8, &notDeflate);
    sandbox_.WriteFile("Data/Graphic/broken.png", std::string(png.begin(), png.end()));
    sandbox_.WriteFile("Data/Graphic/broken-too.png", std::string(png.begin(), png.end()));
    const Bytes good = MakePng(8, 8);
    sandbox_.WriteFile("Data/Graphic/good.png", std::string(good.begin(), good.end()));
    const int broken = LoadImageFile("Data/Graphic/broken.png");
    const int brokenAhead = LoadImageFile("Data/Graphic/broken-too.png");
    const int fine = LoadImageFile("Data/Graphic/good.png");
    ASSERT_NE(broken, -1) << "its chunks are whole";
    ASSERT_NE(fine, -1);
    EXPECT_EQ(LoadImageFile("Data/Graphic/missing.png"), -1);
    // Success here says nothing about the pixels: the failure shows up in PrepareImage below.
    EXPECT_EQ(DecodeImageAhead(brokenAhead), 0) << "decoded in the background";
    EXPECT_EQ(PrepareImage(broken), -1);
    EXPECT_EQ(PrepareImage(brokenAhead), -1);
    EXPECT_EQ(PrepareImage(fine), 0);
    EXPECT_EQ(DrawImageStretched(0, 0, 100, 100, broken, 1), -1);
    EXPECT_EQ(DrawImageStretched(0, 100, 100, 200, brokenAhead, 1), -1);
    EXPECT_EQ(DrawImageStretched(200, 0, 300, 100, fine, 1), 0);
    Capture();
    // The two broken pictures would cover the squares around these points, and the good one the
    // square around (250, 50). All are the same green, so the green channel alone tells whether
    // anything was drawn.
    EXPECT_EQ(Pixel(50, 50).g, 0);
    EXPECT_EQ(Pixel(50, 150).g, 0);
    EXPECT_TRUE(IsGreen(Pixel(250, 50)));
    // A picture that failed to decode still keeps its handle until deleted; only the second delete
    // is refused.
    EXPECT_EQ(DeleteImage(broken), 0);
    EXPECT_EQ(DeleteImage(broken), -1);
}
}  // namespace
