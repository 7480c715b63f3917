// Compression for the game's own files (recorded races), through zlib.
#include <zlib.h>

#include "platform/files/files.h"

std::string CompressBytes(const std::string& bytes) {
    // The bound is zlib's worst case for this input, so compress2 has room whatever the bytes are.
    // It then overwrites size with the length actually used, which the resize below trims to.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    // An empty result can only mean failure, because even empty input compresses to a few bytes of
    // header and checksum.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::string> DecompressBytes(const std::string& compressed, std::size_t maxSize) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char chunk[16 * 1024];
    int result = Z_OK;
    // Grows chunk by chunk, so a small damaged file cannot ask for a huge buffer.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        const std::size_t produced = sizeof chunk - stream.avail_out;
        // Checked before appending, so out never holds more than maxSize bytes; output of exactly
        // maxSize still passes.
        if (out.size() + produced > maxSize) {
            result = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (result == Z_OK && produced == 0 && stream.avail_in == 0) result = Z_DATA_ERROR;  // truncated
    }
    inflateEnd(&stream);
    // Bytes left over after the end of the stream count as damage too.
    if (result != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
    return out;
}
