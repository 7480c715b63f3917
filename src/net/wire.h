#pragma once
// Bytes on the wire: little-endian numbers and short strings, written to a
// growing buffer and read back with every length and count checked against
// what is left. A reader that runs short stays failed; nothing it reads is
// then used.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class WireWriter {
public:
    void U8(std::uint32_t value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void U16(std::uint32_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    // Seven bits a byte, low first: small numbers take one byte.
    void Varint(std::uint32_t value) {
        for (; value >= 0x80; value >>= 7) bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
        bytes_.push_back(static_cast<std::uint8_t>(value));
    }
    // At most 255 bytes; longer text is cut.
    void Text(const std::string& text);
    // Bytes with a two-byte length: at most 65535 (longer is cut).
    void Block(const std::vector<std::uint8_t>& block);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    void Little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8() { return static_cast<std::uint8_t>(Little(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
    std::uint64_t U64() { return Little(8); }
    // A number written by WireWriter::Varint; more than five bytes, or bits
    // past 32, fail the reader.
    std::uint32_t Varint();
    // Text of at most maxLength bytes; longer fails the reader.
    std::string Text(std::size_t maxLength);
    // Bytes written by WireWriter::Block, at most maxLength; longer fails the reader.
    std::vector<std::uint8_t> Block(std::size_t maxLength);
    // A value that must lie in [low, high]; outside it fails the reader.
    int Ranged(int value, int low, int high) {
        if (value < low || value > high) failed_ = true;
        return failed_ ? low : value;
    }
    bool Ok() const { return !failed_; }
    // All read, nothing failed, nothing left over.
    bool Finished() const { return !failed_ && position_ == bytes_.size(); }

private:
    std::uint64_t Little(int count);
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};
