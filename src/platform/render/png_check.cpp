#include "platform/render/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger pictures would not fit a texture of the renderer anyway.
constexpr std::uint32_t kLargestSide = 16384;
constexpr std::uint32_t kLargestChunk = 0x7fffffff;

std::uint32_t ReadBigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

bool IsType(const std::uint8_t* at, const char* type) { return std::memcmp(at, type, 4) == 0; }
}  // namespace

bool HasPngSignature(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

bool CheckPng(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    if (!HasPngSignature(bytes)) return false;
    const std::uint8_t* data = bytes.data();
    std::size_t at = sizeof kSignature;
    bool first = true, sawImageData = false;
    std::uint32_t w = 0, h = 0;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = ReadBigEndian(data + at);
        if (length > kLargestChunk || bytes.size() - at - 12 < length) return false;
        const std::uint8_t* type = data + at + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != ReadBigEndian(type + 4 + length)) return false;
        if (first) {
            if (!IsType(type, "IHDR") || length != 13) return false;
            w = ReadBigEndian(type + 4);
            h = ReadBigEndian(type + 8);
            if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide) return false;
            first = false;
        } else if (IsType(type, "IDAT")) {
            sawImageData = true;
        } else if (IsType(type, "IEND")) {
            if (!sawImageData) return false;
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
            return true;
        }
        at += 12 + length;
    }
    return false;
}
