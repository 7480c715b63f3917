/*
 * Walks a PNG held in memory chunk by chunk, checking a chunk's bounds and checksum before its
 * contents are used. IDAT chunks are only noted as spans into the caller's bytes; at the end chunk
 * the full check inflates them in turn as one zlib stream. What comes out goes to a row counter
 * built from the header, which knows from size, depth and interlacing how many bytes must follow,
 * so no picture buffer is needed. Width and height are written only on success.
 */
#include "platform/render/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger pictures would not fit a texture of the renderer anyway.
constexpr std::uint32_t kLargestSide = 16384;
constexpr std::uint32_t kLargestChunk = 0x7fffffff;
constexpr std::uint8_t kLastFilter = 4;  // Paeth

// Each shifted byte is widened first: as a plain int, a top byte of 0x80 or more would be shifted
// into the sign bit.
std::uint32_t ReadBigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

bool IsType(const std::uint8_t* at, const char* type) { return std::memcmp(at, type, 4) == 0; }

struct Header {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

// Samples per pixel of a colour type with that depth; 0 for combinations no
// decoder accepts.
int Channels(const Header& h) {
    const auto depthIn = [&](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), h.bitDepth) != depths.end();
    };
    switch (h.colourType) {
        case 0: return depthIn({1, 2, 4, 8, 16}) ? 1 : 0;  // grey
        case 2: return depthIn({8, 16}) ? 3 : 0;           // RGB
        case 3: return depthIn({1, 2, 4, 8}) ? 1 : 0;      // palette
        case 4: return depthIn({8, 16}) ? 2 : 0;           // grey and alpha
        case 6: return depthIn({8, 16}) ? 4 : 0;           // RGBA
        default: return 0;
    }
}

// Needs the 13 bytes of an IHDR body, whose length the caller tests first; the fields are filled
// even when it returns false.
bool ReadHeader(const std::uint8_t* data, Header* h) {
    h->width = ReadBigEndian(data);
    h->height = ReadBigEndian(data + 4);
    h->bitDepth = data[8];
    h->colourType = data[9];
    h->interlace = data[12];
    // Compression and filter method have only the value 0 in PNG; interlace is 0 for none or 1 for
    // Adam7.
    const bool methodsKnown = data[10] == 0 && data[11] == 0 && h->interlace <= 1;
    return methodsKnown && Channels(*h) != 0 && h->width != 0 && h->height != 0 && h->width <= kLargestSide &&
           h->height <= kLargestSide;
}

// The rows the image data holds: each a filter byte and the row's bytes,
// one run of rows per interlace pass.
class Rows {
public:
    explicit Rows(const Header& h) {
        const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(Channels(h)) * h.bitDepth;
        // Each pass as first column, first row, column step and row step.
        static constexpr std::array<std::array<std::uint32_t, 4>, 7> kAdam7 = {{
            {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
        static constexpr std::array<std::array<std::uint32_t, 4>, 1> kWhole = {{{0, 0, 1, 1}}};
        const auto addPasses = [&](const auto& passes) {
            for (const auto& [x0, y0, dx, dy] : passes) {
                // Counts the columns x0, x0 + dx and so on, rounding up: with x0 4 and dx 8, a
                // width of 5 gives 1 and a width of 4 none. The comparison also keeps the unsigned
                // subtraction from wrapping.
                const std::uint64_t w = h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0;
                const std::uint64_t rows = h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0;
                // A pass without pixels has no filter bytes in the stream, so it gets no run; Take
                // also relies on each run starting with at least one row. Bits round up to whole
                // bytes: 10 one-bit pixels take 2.
                if (w != 0 && rows != 0) runs_[runCount_++] = {(w * bitsPerPixel + 7) / 8, rows};
            }
        };
        if (h.interlace == 1) addPasses(kAdam7);
        else addPasses(kWhole);
    }

    // Takes inflated bytes; false at a filter byte no decoder knows.
    bool Take(const std::uint8_t* bytes, std::size_t count) {
        std::size_t at = 0;
        while (at < count && !Complete()) {
            if (rowLeft_ == 0) {
                if (bytes[at++] > kLastFilter) return false;
                rowLeft_ = runs_[run_].rowBytes;
                // The row is counted off at its filter byte, so run_ can be past the last run
                // while that row's bytes are still to come; Complete tests rowLeft_ for this
                // reason.
                if (--runs_[run_].rows == 0) ++run_;
            } else {
                const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(rowLeft_, count - at));
                at += skip;
                rowLeft_ -= skip;
            }
        }
        return true;
    }
    bool Complete() const { return run_ == runCount_ && rowLeft_ == 0; }

private:
    struct Run {
        std::uint64_t rowBytes = 0, rows = 0;
    };
    std::array<Run, 7> runs_{};
    std::size_t runCount_ = 0;
    std::size_t run_ = 0;
    std::uint64_t rowLeft_ = 0;
};

// Points into the file's bytes, which must outlive it.
struct Span {
    const std::uint8_t* data;
    std::uint32_t length;
};

// The image data inflates without error to every row the header announces,
// each with a known filter. What follows the last row is not needed to draw
// the picture and is not read. The pixels themselves are thrown away.
bool ImageDataInflates(const Header& header, const std::vector<Span>& imageData) {
    Rows rows(header);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    std::array<std::uint8_t, 65536> out;
    bool sound = true, ended = false;
    for (const Span& span : imageData) {
        stream.next_in = const_cast<Bytef*>(span.data);
        stream.avail_in = span.length;
        // Until this chunk is used up and nothing waits for room to come out.
        while (sound && !ended && !rows.Complete() && (stream.avail_in > 0 || stream.avail_out == 0)) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible with the input at hand, so it
            // does not count as damage.
            sound = (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) &&
                    rows.Take(out.data(), out.size() - stream.avail_out);
            ended = result == Z_STREAM_END;
            if (result == Z_BUF_ERROR) break;  // needs the next chunk
        }
        if (!sound || ended || rows.Complete()) break;
    }
    inflateEnd(&stream);
    // A stream may end cleanly with rows still missing, so both are tested.
    return sound && rows.Complete();
}
}  // namespace

bool HasPngSignature(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

namespace {
bool CheckPngFile(const std::vector<std::uint8_t>& bytes, bool inflatePixels, int* width, int* height) {
    if (!HasPngSignature(bytes)) return false;
    const std::uint8_t* data = bytes.data();
    std::size_t at = sizeof kSignature;
    bool first = true, sawPalette = false;
    Header header;
    std::vector<Span> imageData;
    // 12 bytes is an empty chunk: length, type and checksum.
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = ReadBigEndian(data + at);
        // The limit also keeps length + 4 below within 32 bits.
        if (length > kLargestChunk || bytes.size() - at - 12 < length) return false;
        const std::uint8_t* type = data + at + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != ReadBigEndian(type + 4 + length)) return false;
        if (first) {
            if (!IsType(type, "IHDR") || length != 13 || !ReadHeader(type + 4, &header)) return false;
            first = false;
        } else if (IsType(type, "PLTE")) {
            sawPalette = true;
        } else if (IsType(type, "IDAT")) {
            // A palette picture needs its PLTE before the first IDAT.
            if (header.colourType == 3 && !sawPalette) return false;
            imageData.push_back({type + 4, length});
        } else if (IsType(type, "IEND")) {
            if (imageData.empty() || (inflatePixels && !ImageDataInflates(header, imageData))) return false;
            *width = static_cast<int>(header.width);
            *height = static_cast<int>(header.height);
            return true;
        }
        at += 12 + length;
    }
    // The bytes ran out before an end chunk, as in a file cut short.
    return false;
}
}  // namespace

bool CheckPng(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    return CheckPngFile(bytes, true, width, height);
}

bool CheckPngChunks(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    return CheckPngFile(bytes, false, width, height);
}
