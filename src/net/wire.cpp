/*
 * Writes and reads length-prefixed text and blocks, and puts numbers together from their bytes.
 * Each read checks what is left before moving position_, and a shortfall sets failed_ for good, so
 * a caller can read a whole message and ask Ok or Finished once at the end.
 */
#include "net/wire.h"

#include <algorithm>

void WireWriter::Text(const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    U8(static_cast<std::uint32_t>(length));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void WireWriter::Block(const std::vector<std::uint8_t>& block) {
    const std::size_t length = std::min<std::size_t>(block.size(), 65535);
    U16(static_cast<std::uint32_t>(length));
    bytes_.insert(bytes_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
}

std::uint64_t WireReader::Little(int count) {
    // position_ never passes the end, so the subtraction cannot wrap round.
    if (failed_ || bytes_.size() - position_ < static_cast<std::size_t>(count)) {
        failed_ = true;
        return 0;
    }
    std::uint64_t value = 0;
    // Low byte first: 0x34 0x12 gives 0x1234.
    for (int i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
    position_ += static_cast<std::size_t>(count);
    return value;
}

std::string WireReader::Text(std::size_t maxLength) {
    const std::size_t length = U8();
    if (failed_ || length > maxLength || bytes_.size() - position_ < length) {
        failed_ = true;
        return {};
    }
    std::string text(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + length));
    position_ += length;
    return text;
}

std::uint32_t WireReader::Varint() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint32_t byte = U8();
        // The fifth byte has room for bits 28 to 31 only, so anything above 0x0F is either too
        // large a number or announces a sixth byte. For example 0xAC 0x02 ends after two bytes as
        // 44 + (2 << 7) = 300.
        if (failed_ || (shift == 28 && byte > 0x0F)) break;
        value |= (byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    failed_ = true;
    return 0;
}

std::vector<std::uint8_t> WireReader::Block(std::size_t maxLength) {
    const std::size_t length = U16();
    if (failed_ || length > maxLength || bytes_.size() - position_ < length) {
        failed_ = true;
        return {};
    }
    std::vector<std::uint8_t> block(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + length));
    position_ += length;
    return block;
}
