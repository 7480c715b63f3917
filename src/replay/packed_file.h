#pragma once
// The frame shared by the game's recorded files: four magic letters, a 16-bit
// format version, the 32-bit size of the payload, then the payload compressed
// with zlib. Numbers are little-endian; ByteReader reads them without ever
// reading past the end.
#include <cstdint>
#include <string>

void PutUint(std::string& out, std::uint64_t value, int bytes);
void PutFloat(std::string& out, float value);

class ByteReader {
public:
    explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
    bool Uint(std::uint64_t& value, int bytes);
    bool Float(float& value);
    bool Text(std::string& value, std::size_t length);
    std::size_t Left() const { return bytes_.size() - position_; }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

std::string PackFile(const char (&magic)[5], std::uint16_t version, const std::string& payload);

enum class Unpacked { Ok, Foreign, Newer, Damaged };
// The payload of a packed file with this magic and a version up to newest,
// at most maxPayload bytes.
Unpacked UnpackFile(const std::string& bytes, const char (&magic)[5], std::uint16_t newest, std::uint32_t maxPayload,
                    std::string& payload, std::uint16_t* version = nullptr);

enum class FileRead { Ok, Missing, TooLarge };
// A whole file of at most maxSize bytes.
FileRead ReadWholeFile(const std::string& path, std::size_t maxSize, std::string& bytes);
