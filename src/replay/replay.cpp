#include "replay/replay.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files/files.h"
#include "replay/frame_codec.h"

namespace {
constexpr char kMagic[4] = {'Z', 'R', 'P', 'L'};
constexpr std::size_t kPreambleSize = 4 + 2 + 4;
// Far above what kReplayMaxFrames of frames with every seat changing every
// frame takes, and small enough to hold in memory.
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr std::size_t kMaxFileSize = 64u << 20;
constexpr std::size_t kMaxVersionLength = 64;

void PutUint(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool Uint(std::uint64_t& value, int bytes) {
        if (bytes_.size() - position_ < static_cast<std::size_t>(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[position_++])) << (8 * i);
        return true;
    }
    bool Text(std::string& value, std::size_t length) {
        if (bytes_.size() - position_ < length) return false;
        value.assign(bytes_, position_, length);
        position_ += length;
        return true;
    }
    std::size_t Left() const { return bytes_.size() - position_; }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

ReplayReading Refused(const std::string& why) {
    ReplayReading reading;
    reading.error = why;
    return reading;
}

const char* const kDamaged = "the replay file is damaged";

bool ReadHeader(Reader& in, ReplayHeader& header) {
    std::uint64_t length, course, hash, laps, seed;
    if (!in.Uint(length, 1) || length > kMaxVersionLength || !in.Text(header.gameVersion, length)) return false;
    if (!in.Uint(course, 1) || course >= kCourseCount || !in.Uint(hash, 8)) return false;
    if (!in.Uint(laps, 1) || laps < 1 || laps > kReplayMaxLaps || !in.Uint(seed, 4)) return false;
    header.courseIndex = static_cast<int>(course);
    header.courseHash = hash;
    header.laps = static_cast<std::uint32_t>(laps);
    header.seed = static_cast<std::uint32_t>(seed);
    bool anyone = false;
    for (ReplaySeat& seat : header.seats) {
        std::uint64_t sushi, steering, driver;
        if (!in.Uint(sushi, 1) || !in.Uint(steering, 1) || !in.Uint(driver, 1)) return false;
        // Sushi 0..3, or 255 for an empty seat.
        if ((sushi > 3 && sushi != 255) || steering > 1 || driver > static_cast<std::uint64_t>(SeatDriver::ComStrong))
            return false;
        seat.sushi = sushi == 255 ? -1 : static_cast<int>(sushi);
        seat.freeSteering = steering == 0;
        seat.driver = static_cast<SeatDriver>(driver);
        anyone |= seat.sushi >= 0;
    }
    return anyone;
}
}  // namespace

std::string EncodeReplay(const Replay& replay) {
    const ReplayHeader& h = replay.header;
    std::string payload;
    payload.reserve(replay.frames.size() + replay.hashes.size() * 8 + 128);
    const std::string version = h.gameVersion.substr(0, kMaxVersionLength);
    PutUint(payload, version.size(), 1);
    payload += version;
    PutUint(payload, static_cast<std::uint64_t>(h.courseIndex), 1);
    PutUint(payload, h.courseHash, 8);
    PutUint(payload, h.laps, 1);
    PutUint(payload, h.seed, 4);
    for (const ReplaySeat& seat : h.seats) {
        PutUint(payload, seat.sushi < 0 ? 255 : static_cast<std::uint64_t>(seat.sushi), 1);
        PutUint(payload, seat.freeSteering ? 0 : 1, 1);
        PutUint(payload, static_cast<std::uint64_t>(seat.driver), 1);
    }
    PutUint(payload, replay.frameCount, 4);
    for (std::uint64_t hash : replay.hashes) PutUint(payload, hash, 8);
    PutUint(payload, replay.finalHash, 8);
    payload += replay.frames;

    std::string file(kMagic, sizeof kMagic);
    PutUint(file, kReplayFormatVersion, 2);
    PutUint(file, payload.size(), 4);
    file += CompressBytes(payload);
    return file;
}

ReplayReading DecodeReplay(const std::string& bytes) {
    Reader preamble(bytes);
    std::string magic;
    std::uint64_t version, size;
    if (!preamble.Text(magic, sizeof kMagic) || magic != std::string(kMagic, sizeof kMagic))
        return Refused("not a Zarnetto replay");
    if (!preamble.Uint(version, 2) || !preamble.Uint(size, 4)) return Refused(kDamaged);
    if (version > kReplayFormatVersion) return Refused("the replay was made by a newer Zarnetto; this one cannot play it");
    if (version == 0 || size > kMaxPayload) return Refused(kDamaged);
    const std::optional<std::string> payload = DecompressBytes(bytes.substr(kPreambleSize), size);
    if (!payload || payload->size() != size) return Refused(kDamaged);

    ReplayReading reading;
    Replay& replay = reading.replay;
    Reader in(*payload);
    std::uint64_t frames, hash;
    if (!ReadHeader(in, replay.header) || !in.Uint(frames, 4) || frames == 0 || frames > kReplayMaxFrames)
        return Refused(kDamaged);
    replay.frameCount = static_cast<std::uint32_t>(frames);
    const std::uint64_t hashCount = frames / kReplayHashInterval;
    if (in.Left() < (hashCount + 1) * 8) return Refused(kDamaged);
    replay.hashes.reserve(hashCount);
    for (std::uint64_t i = 0; i < hashCount; ++i) {
        in.Uint(hash, 8);
        replay.hashes.push_back(hash);
    }
    in.Uint(replay.finalHash, 8);
    in.Text(replay.frames, in.Left());

    // Every frame must decode, and the stream must hold nothing more.
    FrameDecoder decoder(replay.frames);
    RaceInputFrame frame;
    for (std::uint64_t i = 0; i < frames; ++i)
        if (!decoder.Next(frame)) return Refused(kDamaged);
    if (!decoder.AtEnd()) return Refused(kDamaged);
    reading.ok = true;
    return reading;
}

ReplayReading ReadReplayFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Refused("cannot open " + path);
    std::string bytes;
    char buffer[64 * 1024];
    while (file.read(buffer, sizeof buffer), file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (bytes.size() > kMaxFileSize) return Refused(kDamaged);
    }
    return DecodeReplay(bytes);
}

bool WriteReplayFile(const std::string& path, const std::string& bytes, const std::string& keepPrevious) {
    const std::filesystem::path where = path;
    std::error_code error;
    std::filesystem::create_directories(where.parent_path(), error);
    if (!keepPrevious.empty() && std::filesystem::exists(where, error))
        std::filesystem::copy_file(where, keepPrevious, std::filesystem::copy_options::overwrite_existing,
                                   error);
    return WriteFileAtomically(where.string(), bytes);
}
