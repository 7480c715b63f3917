/*
 * Turns a payload into a framed, compressed file image and back, and reads files from disk up to a
 * size limit. PackFile leaves the ten bytes of magic, version and payload size uncompressed, so
 * UnpackFile can refuse a file by them before it inflates anything. Both directions rely on
 * PutUint and ByteReader agreeing on byte order and width.
 */
#include "replay/packed_file.h"

#include <bit>
#include <fstream>
#include <optional>

#include "platform/files/files.h"

namespace {
constexpr std::size_t kMagicSize = 4;
constexpr std::size_t kPreambleSize = kMagicSize + 2 + 4;
}  // namespace

void PutUint(std::string& out, std::uint64_t value, int bytes) {
    // Lowest byte first: 4000 in two bytes becomes A0 0F.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutFloat(std::string& out, float value) { PutUint(out, std::bit_cast<std::uint32_t>(value), 4); }

bool ByteReader::Uint(std::uint64_t& value, int bytes) {
    // A short read fails before anything moves, so value and the position stay as they were.
    if (Left() < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[position_++])) << (8 * i);
    return true;
}

bool ByteReader::Float(float& value) {
    std::uint64_t bits;
    if (!Uint(bits, 4)) return false;
    value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return true;
}

bool ByteReader::Text(std::string& value, std::size_t length) {
    if (Left() < length) return false;
    value.assign(bytes_, position_, length);
    position_ += length;
    return true;
}

std::string PackFile(const char (&magic)[5], std::uint16_t version, const std::string& payload) {
    std::string file(magic, kMagicSize);
    PutUint(file, version, 2);
    PutUint(file, payload.size(), 4);
    return file + CompressBytes(payload);
}

Unpacked UnpackFile(const std::string& bytes, const char (&magic)[5], std::uint16_t newest, std::uint32_t maxPayload,
                    std::string& payload, std::uint16_t* versionRead) {
    ByteReader preamble(bytes);
    std::string seen;
    std::uint64_t version, size;
    // A file too short for the magic counts as Foreign; Damaged is kept for files that carry it.
    if (!preamble.Text(seen, kMagicSize) || seen != std::string(magic, kMagicSize)) return Unpacked::Foreign;
    if (!preamble.Uint(version, 2) || !preamble.Uint(size, 4)) return Unpacked::Damaged;
    // Tested before the size, so a newer format is reported as Newer even when its payload exceeds
    // maxPayload.
    if (version > newest) return Unpacked::Newer;
    if (version == 0 || size > maxPayload) return Unpacked::Damaged;
    std::optional<std::string> inflated = DecompressBytes(bytes.substr(kPreambleSize), size);
    if (!inflated || inflated->size() != size) return Unpacked::Damaged;
    payload = std::move(*inflated);
    if (versionRead) *versionRead = static_cast<std::uint16_t>(version);
    return Unpacked::Ok;
}

FileRead ReadWholeFile(const std::string& path, std::size_t maxSize, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return FileRead::Missing;
    bytes.clear();
    char buffer[64 * 1024];
    // The last read usually falls short and fails the stream, yet gcount still counts its bytes;
    // testing the stream instead would drop the file's tail.
    while (file.read(buffer, sizeof buffer), file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (bytes.size() > maxSize) return FileRead::TooLarge;
    }
    return FileRead::Ok;
}
